# End-to-end tests (label e2e): each e2e_*.cpp here is a program that starts the real `nuvaro`
# (the runner and the application library, as scripts/run builds them) in a session of its own
# and drives it only from outside; e2e_driver holds the shared helpers.
set(NUVARO_E2E_DIR "${CMAKE_CURRENT_LIST_DIR}")
add_library(nuvaro_e2e_driver STATIC "${NUVARO_E2E_DIR}/e2e_driver.cpp" "${NUVARO_E2E_DIR}/e2e_driver.h")
target_include_directories(nuvaro_e2e_driver PUBLIC "${NUVARO_E2E_DIR}")
target_link_libraries(nuvaro_e2e_driver PUBLIC nuvaro_testsupport Qt6::Gui xcb)
target_compile_definitions(nuvaro_e2e_driver PUBLIC NUVARO_E2E_PROGRAM="$<TARGET_FILE:nuvaro>")
add_dependencies(nuvaro_e2e_driver nuvaro app)

file(GLOB NUVARO_E2E_PROGRAMS CONFIGURE_DEPENDS "${NUVARO_E2E_DIR}/e2e_*.cpp")
list(REMOVE_ITEM NUVARO_E2E_PROGRAMS "${NUVARO_E2E_DIR}/e2e_driver.cpp")
foreach(e2e_source IN LISTS NUVARO_E2E_PROGRAMS)
  get_filename_component(e2e_name "${e2e_source}" NAME_WE)
  add_executable(${e2e_name} "${e2e_source}")
  set_target_properties(${e2e_name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    BUILD_RPATH "${NUVARO_BIN_DIR};${NUVARO_DATA_DIR_OUT}")
  target_link_libraries(${e2e_name} PRIVATE nuvaro_e2e_driver)
  add_test(NAME ${e2e_name} COMMAND "${NUVARO_E2E_DIR}/e2e-session" $<TARGET_FILE:${e2e_name}>)
  # The driver itself shows nothing; the program it starts gets the display.
  set_tests_properties(${e2e_name} PROPERTIES
    LABELS e2e
    TIMEOUT 240
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;NUVARO_TEST_LABEL=e2e;NUVARO_ANIMATIONS=0;NUVARO_CLOUD_BASE_URL=off;NUVARO_MAKER_SITE_URL=off")
endforeach()

# The benchmark program (made after the tests) has a case that drives the real program with the
# same helpers.
function(nuvaro_e2e_bench_link)
  if(TARGET nuvaro-bench)
    target_link_libraries(nuvaro-bench PRIVATE nuvaro_e2e_driver)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL nuvaro_e2e_bench_link)
