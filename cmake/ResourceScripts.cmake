# vt_embed_resource_scripts(<target> <symbol> <script>...): adds to target a source made from
# the resource scripts (in that order), which places them in its resource section. The
# placeholders @VT_VERSION_NUMBERS@ and @VT_VERSION_TEXT@ take the project's version.
function(vt_embed_resource_scripts target symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${symbol}.cpp)
  set(inputs "")
  foreach(script IN LISTS ARGN)
    get_filename_component(path ${script} ABSOLUTE)
    list(APPEND inputs ${path})
  endforeach()
  list(JOIN inputs "|" joined)
  # A file that changes only with the project's version, so that a new version makes the
  # scripts again with every generator (Make does not look at a changed command line).
  set(stamp ${PROJECT_BINARY_DIR}/resource_scripts_version.txt)
  file(CONFIGURE OUTPUT ${stamp} CONTENT "${PROJECT_VERSION}\n")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DNAME=${symbol} -DOUTPUT=${output} "-DINPUTS=${joined}"
            -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResourceScript.cmake
    DEPENDS ${inputs} ${stamp} ${PROJECT_SOURCE_DIR}/cmake/EmbedResourceScript.cmake
    COMMENT "Resource scripts of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
