# --- Cloud service address -------------------------------------------------------------------
# The functions address of the cloud service this build talks to. Tests and local runs point the
# program elsewhere with the environment variable of the same name (NUVARO_CLOUD_BASE_URL).
# Plain http is accepted only for localhost, 127.0.0.1 and 10.0.2.2.
set(NUVARO_CLOUD_BASE_URL "https://api.nuvaro.quillbay.com/functions/v1" CACHE STRING
  "Functions address of the cloud service (https, ending in /functions/v1)")
set_property(SOURCE "${CMAKE_CURRENT_LIST_DIR}/cloud_client.cpp" APPEND PROPERTY
  COMPILE_DEFINITIONS "NUVARO_CLOUD_BASE_URL=\"${NUVARO_CLOUD_BASE_URL}\"")
# --- end of the cloud service address --------------------------------------------------------
