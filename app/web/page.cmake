# The page's executable: heelwell.js, heelwell.wasm and heelwell.data (the content and the font,
# preloaded) in HEELWELL_WEB_OUT, beside our own index.html and the demo catalogue as files.
set(font "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
if(NOT EXISTS "${font}")
  message(FATAL_ERROR "${font} is missing: install fonts-dejavu-core (tools/web-lib/install-deps)")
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
# The page's own files beside the build, its icons drawn from icon.svg; then index.html and the
# service worker, stamped with the build (stamp-page.cmake).
set(page_files index.html tabs.js away.html manifest.webmanifest service-worker.js icon.svg stamp-page.cmake)
list(TRANSFORM page_files PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/web/" OUTPUT_VARIABLE page_sources)
set_property(TARGET heelwell APPEND PROPERTY LINK_DEPENDS ${page_sources})
find_program(RSVG_CONVERT rsvg-convert REQUIRED)  # librsvg2-bin (tools/web-lib/install-deps)
set(web "${CMAKE_CURRENT_SOURCE_DIR}/web")
add_custom_command(TARGET heelwell POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "${web}/tabs.js" "${web}/away.html"
          "${web}/manifest.webmanifest" "${HEELWELL_WEB_OUT}/"
  COMMAND ${RSVG_CONVERT} -w 192 -h 192 "${web}/icon.svg" -o "${HEELWELL_WEB_OUT}/icon-192.png"
  COMMAND ${RSVG_CONVERT} -w 512 -h 512 "${web}/icon.svg" -o "${HEELWELL_WEB_OUT}/icon-512.png"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${HEELWELL_CONTENT_DIR}/crosspromo" "${HEELWELL_WEB_OUT}/crosspromo"
  COMMAND ${CMAKE_COMMAND} -E copy "${web}/store-page.html"
          "${HEELWELL_WEB_OUT}/crosspromo/store/apps/details"
  COMMAND ${CMAKE_COMMAND} -DWEB=${web} -DOUT=${HEELWELL_WEB_OUT} -P "${web}/stamp-page.cmake"
  VERBATIM)
