# The text catalogue: texts/<code>.json, one file a language, compiled into C++ tables at build time.
option(NUVARO_L10N_STRICT "Fail the build when a language lacks a key (otherwise English stands in)" ON)
set(NUVARO_SERVICE_SITE "nuvaro.quillbay.com" CACHE STRING
  "Host name of the service web site, shown in the pairing and welcome texts")

add_executable(nuvaro_l10n_catalogue "${CMAKE_SOURCE_DIR}/tools/l10n_catalogue.cpp")
target_link_libraries(nuvaro_l10n_catalogue PRIVATE nlohmann_json::nlohmann_json)

set(l10n_texts_dir "${CMAKE_CURRENT_LIST_DIR}/texts")
set(l10n_languages ar da de en es fi fr is it nb pl sv zh)
# English first: it defines the keys.
set(l10n_text_files "${l10n_texts_dir}/en.json")
foreach(code IN LISTS l10n_languages)
  if(NOT code STREQUAL "en")
    list(APPEND l10n_text_files "${l10n_texts_dir}/${code}.json")
  endif()
endforeach()
file(GLOB l10n_present CONFIGURE_DEPENDS "${l10n_texts_dir}/*.json")
foreach(file IN LISTS l10n_present)
  if(NOT file IN_LIST l10n_text_files)
    message(FATAL_ERROR "${file}: not a language of the application")
  endif()
endforeach()

set(l10n_out "${CMAKE_CURRENT_BINARY_DIR}/l10n_generated/l10n")
set(l10n_strict_flag "")
if(NUVARO_L10N_STRICT)
  set(l10n_strict_flag "--strict")
endif()
add_custom_command(
  OUTPUT "${l10n_out}/catalogue_data.h" "${l10n_out}/catalogue_data.cpp"
  COMMAND nuvaro_l10n_catalogue --out "${l10n_out}" --site "${NUVARO_SERVICE_SITE}" ${l10n_strict_flag}
          ${l10n_text_files}
  DEPENDS nuvaro_l10n_catalogue ${l10n_text_files}
  COMMENT "Compiling the text catalogue"
  VERBATIM)
set_source_files_properties("${l10n_out}/catalogue_data.h" "${l10n_out}/catalogue_data.cpp"
  PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
target_sources(app PRIVATE "${l10n_out}/catalogue_data.h" "${l10n_out}/catalogue_data.cpp")
target_include_directories(app PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/l10n_generated")
