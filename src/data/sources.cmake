# Trakt build settings: the API client id, the API base address and the picture domain. The
# program reads NUVARO_TRAKT_CLIENT_ID, NUVARO_TRAKT_API_BASE and NUVARO_TRAKT_IMAGE_DOMAIN from
# the environment in their place when those are set (tests point them at loopback servers).
set(NUVARO_TRAKT_CLIENT_ID "" CACHE STRING "Trakt API client id (empty: the Trakt services stay off)")
set(NUVARO_TRAKT_API_BASE "https://api.trakt.tv" CACHE STRING "Trakt API base address")
set(NUVARO_TRAKT_IMAGE_DOMAIN "trakt.tv" CACHE STRING "Host domain that Trakt pictures may come from")

set(trakt_settings_out "${CMAKE_CURRENT_BINARY_DIR}/data_generated/data")
configure_file("${CMAKE_CURRENT_LIST_DIR}/trakt_build_settings.h.in" "${trakt_settings_out}/trakt_build_settings.h"
  @ONLY)
target_include_directories(app PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/data_generated")
