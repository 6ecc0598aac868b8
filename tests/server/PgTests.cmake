# The PostgreSQL store's tests, against a real PostgreSQL that ctest starts and stops around them
# (postgres.sh: Debian's server as an unprivileged user on a scratch folder and a free port).
# Two clusters: one for the store's tests, which run in parallel, and one for the tests that
# restart and stop the server under the others' feet, which run one at a time.
set(HELIXIR_POSTGRES_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/postgres.sh)
execute_process(COMMAND ${HELIXIR_POSTGRES_SCRIPT} bin OUTPUT_VARIABLE HELIXIR_POSTGRES_BIN
                RESULT_VARIABLE HELIXIR_POSTGRES_FOUND OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT HELIXIR_POSTGRES_FOUND EQUAL 0)
  if(HELIXIR_REQUIRE_SERVER)
    message(FATAL_ERROR "The PostgreSQL store's tests need Debian's postgresql package (tools/packages.sh)")
  endif()
  message(STATUS "The PostgreSQL store's tests are left out: no PostgreSQL server is installed")
  return()
endif()

add_library(helixir_pg_test_cluster STATIC PgTestCluster.cpp)
target_link_libraries(helixir_pg_test_cluster PUBLIC helixir_world_store)
target_include_directories(helixir_pg_test_cluster PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(helixir_pg_test_cluster PRIVATE HELIXIR_POSTGRES_SCRIPT="${HELIXIR_POSTGRES_SCRIPT}")

add_executable(pg_store_tests PgStoreTest.cpp StoreConformance.cpp)
target_link_libraries(pg_store_tests PRIVATE helixir_pg_test_cluster GTest::gtest GTest::gtest_main)
add_executable(pg_restart_tests PgRestartTest.cpp)
target_link_libraries(pg_restart_tests PRIVATE helixir_pg_test_cluster GTest::gtest GTest::gtest_main)

# helixir_postgres_fixture(NAME): a cluster started before the tests that require NAME and
# stopped after them, failed or not.
function(helixir_postgres_fixture name)
  set(state ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_test(NAME ${name}_start COMMAND ${HELIXIR_POSTGRES_SCRIPT} start ${state})
  add_test(NAME ${name}_stop COMMAND ${HELIXIR_POSTGRES_SCRIPT} stop ${state})
  set_tests_properties(${name}_start PROPERTIES FIXTURES_SETUP ${name} LABELS server TIMEOUT 120)
  set_tests_properties(${name}_stop PROPERTIES FIXTURES_CLEANUP ${name} LABELS server TIMEOUT 60)
  set(${name}_environment HELIXIR_TEST_POSTGRES_STATE=${state} PARENT_SCOPE)
endfunction()

helixir_postgres_fixture(postgres)
gtest_discover_tests(pg_store_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS server FIXTURES_REQUIRED postgres TIMEOUT 120
                                ENVIRONMENT "${postgres_environment}")
helixir_postgres_fixture(postgres_restarts)
gtest_discover_tests(pg_restart_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS server FIXTURES_REQUIRED postgres_restarts TIMEOUT 120
                                RESOURCE_LOCK postgres_restarts ENVIRONMENT "${postgres_restarts_environment}")

# The real service: two servers and two workers on one PostgreSQL database.
if(TARGET helixir-server)
  add_test(NAME server_postgres_isolation
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pg_isolation.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(server_postgres_isolation PROPERTIES LABELS server FIXTURES_REQUIRED postgres TIMEOUT 180
                       ENVIRONMENT "${postgres_environment}")
endif()
if(TARGET helixir-server)
  add_test(NAME server_postgres_restarts
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pg_restart_service.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(server_postgres_restarts PROPERTIES LABELS server FIXTURES_REQUIRED postgres_restarts
                       RESOURCE_LOCK postgres_restarts TIMEOUT 180 ENVIRONMENT "${postgres_restarts_environment}")
endif()
