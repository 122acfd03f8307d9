# The application's QML module "Nuvaro", built into the application library `app`.
#
# How screens add to it:
# - QML: put a .qml file anywhere under src/features/ (one folder per screen, e.g.
#   src/features/shell/LibraryShell.qml). Every file is found by the glob below and appears in the
#   module under its file name, so type names must be unique across src/features. All files share
#   one resource folder, qrc:/Nuvaro/, and see each other without imports; the root is
#   qrc:/Nuvaro/Main.qml. A file whose first lines hold "pragma Singleton" becomes a singleton.
#   Re-run CMake (the glob is CONFIGURE_DEPENDS, so a build does it) after adding a file.
# - C++ controllers and models: a QObject or QQuickItem class anywhere in the application's
#   sources (src/<dir>/*.h) with QML_ELEMENT (or QML_NAMED_ELEMENT / QML_SINGLETON /
#   QML_UNCREATABLE) is registered in the same module by the type registrar; QML uses it by its
#   class name. Keep such headers free of anything moc cannot parse.
file(GLOB_RECURSE NUVARO_QML_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.qml")
list(SORT NUVARO_QML_FILES)
foreach(qml_file IN LISTS NUVARO_QML_FILES)
  get_filename_component(qml_name "${qml_file}" NAME)
  set_source_files_properties("${qml_file}" PROPERTIES QT_RESOURCE_ALIAS "${qml_name}")
  file(STRINGS "${qml_file}" qml_head LIMIT_COUNT 5)
  if(qml_head MATCHES "pragma Singleton")
    set_source_files_properties("${qml_file}" PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
  endif()
endforeach()

# The type registrar includes each QML type's header by its file name alone, so the folders of
# such headers are on the library's include path (header names of QML types must be unique).
set(NUVARO_QML_TYPE_DIRS)
foreach(dir IN LISTS NUVARO_APP_DIRS)
  file(GLOB_RECURSE dir_headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/../${dir}/*.h")
  foreach(header IN LISTS dir_headers)
    file(STRINGS "${header}" qml_marks REGEX "QML_(ELEMENT|NAMED_ELEMENT|SINGLETON|UNCREATABLE|ANONYMOUS)")
    if(qml_marks)
      get_filename_component(header_dir "${header}" DIRECTORY)
      list(APPEND NUVARO_QML_TYPE_DIRS "${header_dir}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES NUVARO_QML_TYPE_DIRS)
target_include_directories(app PRIVATE ${NUVARO_QML_TYPE_DIRS})

qt_add_qml_module(app
  URI Nuvaro
  VERSION 1.0
  NO_PLUGIN
  RESOURCE_PREFIX /
  OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/qml/Nuvaro"
  QML_FILES ${NUVARO_QML_FILES})

# The product's brand pictures (its mark, the missing-cover picture), in the resources under
# ":/assets/brand/<name>".
file(GLOB NUVARO_BRAND_PICTURES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/brand/*.png"
  "${CMAKE_SOURCE_DIR}/assets/brand/*.jpg")
qt_add_resources(app "brand" PREFIX "/" BASE "${CMAKE_SOURCE_DIR}" FILES ${NUVARO_BRAND_PICTURES})

# The program that paints the brand mark (run by hand; its output is committed):
#   cmake --build build/debug --target nuvaro-brand-mark && build/debug/bin/nuvaro-brand-mark assets/brand
add_executable(nuvaro-brand-mark EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tools/brand/make_brand_mark.cpp")
target_link_libraries(nuvaro-brand-mark PRIVATE Qt6::Gui)
set_target_properties(nuvaro-brand-mark PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${NUVARO_BIN_DIR}")

# The program that paints the missing-cover picture (run by hand; its output is committed):
#   cmake --build build/debug --target nuvaro-cover-missing && build/debug/bin/nuvaro-cover-missing assets/brand
add_executable(nuvaro-cover-missing EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tools/brand/make_cover_missing.cpp")
target_link_libraries(nuvaro-cover-missing PRIVATE Qt6::Gui)
set_target_properties(nuvaro-cover-missing PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${NUVARO_BIN_DIR}")

# The films and series pages: their shaders.
include("${CMAKE_CURRENT_LIST_DIR}/films/films.cmake")

# The settings' build settings (addresses of the web site and the community).
include("${CMAKE_CURRENT_LIST_DIR}/settings/settings.cmake")
