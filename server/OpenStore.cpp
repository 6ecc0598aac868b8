#include "SqliteStore.h"
#include "Store.h"

#ifdef HELIXIR_WITH_POSTGRESQL
#include "PgStore.h"
#endif

namespace
{
bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}
} // namespace

std::unique_ptr<Store> openStore(const std::string& where)
{
    if (startsWith(where, "postgresql://") || startsWith(where, "postgres://")) {
#ifdef HELIXIR_WITH_POSTGRESQL
        return std::make_unique<PgStore>(where);
#else
        throw StoreError("this build of the server has no PostgreSQL store");
#endif
    }
    return std::make_unique<SqliteStore>(where);
}
