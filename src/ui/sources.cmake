# Sources of this directory: HELIXIR_CORE_SOURCES (no SDL) and HELIXIR_GAME_SOURCES.
