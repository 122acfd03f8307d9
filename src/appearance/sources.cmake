# The 13 palette backdrops, in the resources under ":/assets/themes/<stem>.png".
file(GLOB NUVARO_BACKDROPS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/themes/*.png")
qt_add_resources(app "backdrops" PREFIX "/" BASE "${CMAKE_SOURCE_DIR}" FILES ${NUVARO_BACKDROPS})

# The program that paints the backdrops (run by hand; its output is committed):
#   cmake --build build/debug --target nuvaro-backdrops && build/debug/bin/nuvaro-backdrops assets/themes
add_executable(nuvaro-backdrops EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tools/backdrops/make_backdrops.cpp")
target_link_libraries(nuvaro-backdrops PRIVATE Qt6::Gui)
set_target_properties(nuvaro-backdrops PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${NUVARO_BIN_DIR}")
