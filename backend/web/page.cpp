#include "backend/web/page.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <utility>

namespace heelwell::backend::web {
namespace {

EM_JS(char*, heelwell_page_origin, (), { return allocateUTF8(window.location.origin); });

EM_JS(int, heelwell_open_tab, (const char* url), {
  let address;
  try {
    address = new URL(UTF8ToString(url));
  } catch (e) {
    return 0;
  }
  if (address.protocol !== 'http:' && address.protocol !== 'https:') return 0;
  window.open(address.href, '_blank', 'noopener,noreferrer');
  return 1;
});

// The newest change time under the data folder; a sync starts only when it moved, and one runs
// at a time (a change during a sync is written by the next).
EM_JS(void, heelwell_persist, (const char* dir), {
  const root = UTF8ToString(dir);
  const state = Module.heelwellPersist || (Module.heelwellPersist = {synced: 0, busy: false});
  let newest = 0;
  const walk = (path) => {
    for (const name of FS.readdir(path)) {
      if (name === '.' || name === '..') continue;
      const child = path + '/' + name;
      const stat = FS.stat(child);
      newest = Math.max(newest, stat.mtime.getTime());
      if (FS.isDir(stat.mode)) walk(child);
    }
  };
  try {
    walk(root);
  } catch (e) {
    return;
  }
  if (state.busy || newest <= state.synced) return;
  state.busy = true;
  FS.syncfs(false, (error) => {
    state.busy = false;
    if (error) console.error('heelwell: progress could not be stored: ' + error);
    else state.synced = newest;
  });
});

void Frame(void* arg) {
  auto& frame = *static_cast<std::function<bool()>*>(arg);
  if (!frame()) {
    emscripten_cancel_main_loop();
    PersistData();
  }
}

}  // namespace

std::string PageOrigin() {
  char* origin = heelwell_page_origin();
  std::string text = origin ? origin : "";
  std::free(origin);
  return text;
}

bool OpenInNewTab(const std::string& url) { return heelwell_open_tab(url.c_str()) != 0; }

void PersistData() { heelwell_persist(kDataDir); }

void RunMainLoop(std::function<bool()> frame) {
  static std::function<bool()> kept;  // lives as long as the page
  kept = std::move(frame);
  emscripten_set_main_loop_arg(Frame, &kept, 0, true);
  std::abort();  // not reached: the browser calls Frame from now on
}

double NowMilliseconds() { return emscripten_get_now(); }

}  // namespace heelwell::backend::web
