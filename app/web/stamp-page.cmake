# Stamps the page with its build: index.html gets the sizes of the files its progress bar counts,
# and the service worker the list of every file of the page and the build's version, a hash of
# them all, so that any change makes a new worker with a cache of its own.
# Usage: cmake -DWEB=<app/web> -DOUT=<the page's folder> -P stamp-page.cmake
get_filename_component(OUT "${OUT}" ABSOLUTE)
set(HEELWELL_SIZES "{")
foreach(f heelwell.js heelwell.wasm heelwell.data)
  file(SIZE "${OUT}/${f}" size)
  string(APPEND HEELWELL_SIZES "'${f}': ${size}, ")
endforeach()
string(APPEND HEELWELL_SIZES "}")
configure_file("${WEB}/index.html" "${OUT}/index.html" @ONLY)

file(GLOB_RECURSE files RELATIVE "${OUT}" "${OUT}/*")
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
set(hashes "")
set(HEELWELL_FILES "")
foreach(f IN LISTS files)
  file(SHA256 "${OUT}/${f}" h)
  string(APPEND hashes "${f} ${h}\n")
  string(APPEND HEELWELL_FILES "'${f}', ")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 HEELWELL_BUILD)
configure_file("${WEB}/service-worker.js" "${OUT}/service-worker.js" @ONLY)
