# ---- Update check: the maker's web site that serves the update manifest -------------------------
# The manifest "nuvaro-versions.json" lies at the root of this https address. The environment
# variable NUVARO_MAKER_SITE_URL overrides it at run time (the tests point it at a local server).
set(NUVARO_MAKER_SITE_URL "https://nuvaro.quillbay.com/" CACHE STRING
  "Address of the maker's web site that serves the update manifest (https)")
set_property(SOURCE "${CMAKE_CURRENT_LIST_DIR}/update_check.cpp" APPEND PROPERTY
  COMPILE_DEFINITIONS "NUVARO_MAKER_SITE_URL=\"${NUVARO_MAKER_SITE_URL}\"")
# ---- end of the update check's settings ----------------------------------------------------------
