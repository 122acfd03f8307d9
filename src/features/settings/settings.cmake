# Addresses the settings open in the browser: the service web site (its /privacy/, /terms/ and
# /support/ pages) and the invitation of the product's community. The program reads
# NUVARO_SERVICE_WEB and NUVARO_COMMUNITY_INVITE from the environment in their place when set.
set(NUVARO_SERVICE_WEB "https://${NUVARO_SERVICE_SITE}" CACHE STRING "Base address of the service web site")
set(NUVARO_COMMUNITY_INVITE "https://discord.gg/nuvaro" CACHE STRING "Invitation address of the community")

set(settings_out "${CMAKE_CURRENT_BINARY_DIR}/settings_generated/features/settings")
configure_file("${CMAKE_CURRENT_LIST_DIR}/settings_build_settings.h.in" "${settings_out}/settings_build_settings.h" @ONLY)
target_include_directories(app PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/settings_generated")
