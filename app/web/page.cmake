# The page's executable: heelwell.js, heelwell.wasm and heelwell.data (the content and the font,
# preloaded) in HEELWELL_WEB_OUT, beside our own index.html and the demo catalogue as files.
set(font "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
if(NOT EXISTS "${font}")
  message(FATAL_ERROR "${font} is missing: install fonts-dejavu-core (tools/install-deps)")
endif()
add_executable(heelwell web/main.cpp)
heelwell_link_layers(heelwell)
set_target_properties(heelwell PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${HEELWELL_WEB_OUT}" SUFFIX ".js")
target_link_options(heelwell PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_heelwell_state
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ENV,addRunDependency,removeRunDependency,UTF8ToString
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  # What our own SDL build calls in the page (a file: the names start with '$').
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_SOURCE_DIR}/web/sdl-library-functions.json"
  "--preload-file=${HEELWELL_CONTENT_DIR}@/content"
  "--preload-file=${font}@${font}")
set_property(TARGET heelwell APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/web/index.html")
add_custom_command(TARGET heelwell POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_SOURCE_DIR}/web/index.html" "${HEELWELL_WEB_OUT}/index.html"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${HEELWELL_CONTENT_DIR}/crosspromo" "${HEELWELL_WEB_OUT}/crosspromo"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_SOURCE_DIR}/web/store-page.html"
          "${HEELWELL_WEB_OUT}/crosspromo/store/apps/details"
  VERBATIM)
