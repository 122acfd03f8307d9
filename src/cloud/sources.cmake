# --- Cloud service address -------------------------------------------------------------------
# The functions address of the cloud service this build talks to. Tests and local runs point the
# program elsewhere with the environment variable of the same name (NUVARO_CLOUD_BASE_URL).
# Plain http is accepted only for localhost, 127.0.0.1 and 10.0.2.2.
set(NUVARO_CLOUD_BASE_URL "https://api.nuvaro.quillbay.com/functions/v1" CACHE STRING
  "Functions address of the cloud service (https, ending in /functions/v1)")
set_property(SOURCE "${CMAKE_CURRENT_LIST_DIR}/cloud_client.cpp" APPEND PROPERTY
  COMPILE_DEFINITIONS "NUVARO_CLOUD_BASE_URL=\"${NUVARO_CLOUD_BASE_URL}\"")
# --- end of the cloud service address --------------------------------------------------------

# ---- Update check: the maker's web site that serves the update manifest -------------------------
# The manifest "nuvaro-versions.json" lies at the root of this https address. The environment
# variable NUVARO_MAKER_SITE_URL overrides it at run time (the tests point it at a local server).
set(NUVARO_MAKER_SITE_URL "https://nuvaro.quillbay.com/" CACHE STRING
  "Address of the maker's web site that serves the update manifest (https)")
set_property(SOURCE "${CMAKE_CURRENT_LIST_DIR}/update_check.cpp" APPEND PROPERTY
  COMPILE_DEFINITIONS "NUVARO_MAKER_SITE_URL=\"${NUVARO_MAKER_SITE_URL}\"")
# ---- end of the update check's settings ----------------------------------------------------------
