# Stamps the page with its build: index.html gets the sizes of the files its progress bar counts,
# and the service worker the build's version, a hash of every file it keeps, so that any change
# to them makes a new worker with a cache of its own.
# Usage: cmake -DWEB=<app/web> -DOUT=<the page's folder> -P stamp-page.cmake
set(HEELWELL_SIZES "{")
foreach(f heelwell.js heelwell.wasm heelwell.data)
  file(SIZE "${OUT}/${f}" size)
  string(APPEND HEELWELL_SIZES "'${f}': ${size}, ")
endforeach()
string(APPEND HEELWELL_SIZES "}")
configure_file("${WEB}/index.html" "${OUT}/index.html" @ONLY)

set(hashes "")
foreach(f index.html tabs.js heelwell.js heelwell.wasm heelwell.data manifest.webmanifest
          icon-192.png icon-512.png away.html)
  file(SHA256 "${OUT}/${f}" h)
  string(APPEND hashes "${h}")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 HEELWELL_BUILD)
configure_file("${WEB}/service-worker.js" "${OUT}/service-worker.js" @ONLY)
