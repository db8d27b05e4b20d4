# The browser build: the same layers compiled to WebAssembly. The C libraries come from
# tools/web-lib/build-deps (Debian's sources built for WebAssembly into HEELWELL_WEB_DEPS) and
# stand in for the desktop's packages under the same target names, so the layers link as they do
# on the desktop. HTTP is the browser's own there, so curl and the loopback server are left out.
set(HEELWELL_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "WebAssembly libraries")
set(HEELWELL_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page is put together")

function(heelwell_web_lib target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(name ${ARGN})
    list(APPEND libs "${HEELWELL_WEB_DEPS}/lib/lib${name}.a")
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${HEELWELL_WEB_DEPS}/include;${HEELWELL_WEB_DEPS}/include/SDL2"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

foreach(lib SDL2 SDL2_image SDL2_ttf freetype png16 z sqlite3)
  if(NOT EXISTS "${HEELWELL_WEB_DEPS}/lib/lib${lib}.a")
    message(FATAL_ERROR "lib${lib}.a is missing from ${HEELWELL_WEB_DEPS}: run tools/web")
  endif()
endforeach()
heelwell_web_lib(SDL2::SDL2 SDL2)
heelwell_web_lib(PkgConfig::SDL2_IMAGE SDL2_image png16 z)
heelwell_web_lib(PkgConfig::SDL2_TTF SDL2_ttf freetype z)
heelwell_web_lib(PkgConfig::PNG png16 z)
heelwell_web_lib(ZLIB::ZLIB z)
heelwell_web_lib(SQLite::SQLite3 sqlite3)
# Header-only; the build's copy of it (see build-deps).
heelwell_web_lib(nlohmann_json::nlohmann_json)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
add_library(PkgConfig::CPP_HTTPLIB INTERFACE IMPORTED GLOBAL)

# Desktop-only sources: libcurl and the loopback web server.
set(HEELWELL_PLATFORM_EXCLUDE_REGEX
    "/(engine|services|backend|game|app)/(.+/)?desktop/|/services/http/(curl_http_client|loopback_server)\\.cpp$")

# Our layers are linked whole (see heelwell_link_layers); wasm-ld takes the same flags as ld.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE
    "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Its library has the coroutine names only under std::experimental (engine/util/coroutine.hpp).
target_compile_options(heelwell_warnings INTERFACE -Wno-deprecated-experimental-coroutine)
# Headers the desktop finds in /usr/include (nlohmann/json in every layer that reads JSON).
include_directories(SYSTEM "${HEELWELL_WEB_DEPS}/include")
