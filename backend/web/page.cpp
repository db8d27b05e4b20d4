#include "backend/web/page.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <utility>

namespace heelwell::backend::web {
namespace {

// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(char*, heelwell_page_origin, (), { return allocateUTF8(window.location.origin); });
EM_JS(int, heelwell_prefers_reduced_motion, (), {
  return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
});
// clang-format on

// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(int, heelwell_open_tab, (const char* url), {
  let address;
  try {
    address = new URL(UTF8ToString(url));
  } catch (e) {
    return 0;
  }
  if (address.protocol !== 'http:' && address.protocol !== 'https:') return 0;
  // A host under the reserved name .example never answers: its page stands for one that a
  // published game would open, and the page's own away.html says so instead of failing to load.
  if (address.hostname === 'example' || address.hostname.endsWith('.example'))
    address = new URL('away.html?to=' + encodeURIComponent(address.href), window.location.href);
  window.open(address.href, '_blank', 'noopener,noreferrer');
  return 1;
});
// clang-format on

// The newest change time under the data folder; a sync starts only when it moved, and one runs
// at a time (a change during a sync is written by the next).
// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(void, heelwell_persist, (const char* dir), {
  const root = UTF8ToString(dir);
  const state = Module.heelwellPersist || (Module.heelwellPersist = {synced: 0, newest: 0, busy: false});
  // For whoever waits for the progress to be stored: nothing written is left unstored.
  Module.heelwellStored = () => !state.busy && state.newest <= state.synced;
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
  state.newest = newest;
  if (state.busy || newest <= state.synced) return;
  state.busy = true;
  // Only the tab that plays writes, and never over what another tab stored (tabs.js).
  HeelwellTabs.store((written) => {
    state.busy = false;
    if (written) state.synced = newest;
  });
});
// clang-format on

// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(void, heelwell_send_pointer, (float x, float y, int down), {
  const canvas = Module.canvas;
  const last = Module.heelwellFinger || (Module.heelwellFinger = {x: -1, y: -1, down: 0});
  const rect = canvas.getBoundingClientRect();
  // Window pixels are the canvas's CSS pixels, whole as SDL counts them (the canvas itself holds
  // the screen's pixels).
  const clientX = rect.left + x * rect.width / Math.floor(rect.width);
  const clientY = rect.top + y * rect.height / Math.floor(rect.height);
  const send = (type) => canvas.dispatchEvent(new MouseEvent(type, {
    bubbles: true, cancelable: true, view: window, clientX: clientX, clientY: clientY,
    screenX: clientX, screenY: clientY, button: 0, buttons: (type === 'mouseup' ? 0 : down),
  }));
  if (x !== last.x || y !== last.y) send('mousemove');
  if (down !== last.down) send(down ? 'mousedown' : 'mouseup');
  last.x = x;
  last.y = y;
  last.down = down;
});
// clang-format on

// The first frame is marked for the page's timing, and each frame's main-thread time is kept
// (the last 600) for whoever measures the page.
// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(void, heelwell_frame_timed, (double ms), {
  const times = Module.heelwellFrameTimes || (Module.heelwellFrameTimes = []);
  if (times.length === 0 && !Module.heelwellFirstFrame) {
    Module.heelwellFirstFrame = performance.now();
    performance.mark('heelwell-first-frame');
  }
  times.push(ms);
  if (times.length > 600) times.shift();
});
// clang-format on

// Whether this tab still runs the game: another tab may have taken it over (tabs.js).
// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(int, heelwell_tab_plays, (), { return HeelwellTabs.playing() ? 1 : 0; });
// clang-format on

// The page's loading line and bar (index.html), for long work after the loading.
// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(void, heelwell_show_progress, (const char* text, double fraction), {
  if (Module.heelwellProgress) Module.heelwellProgress(UTF8ToString(text), fraction);
});
// clang-format on

// The game quit (its exit screen ran out): the page offers to play again (index.html).
// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(void, heelwell_ended, (), { if (Module.heelwellEnded) Module.heelwellEnded(); });
// clang-format on

void Frame(void* arg) {
  if (!heelwell_tab_plays()) {
    emscripten_cancel_main_loop();
    return;
  }
  auto& frame = *static_cast<std::function<bool()>*>(arg);
  const double start = emscripten_get_now();
  const bool running = frame();
  heelwell_frame_timed(emscripten_get_now() - start);
  if (!running) {
    emscripten_cancel_main_loop();
    PersistData();
    heelwell_ended();
  }
}

}  // namespace

bool PrefersReducedMotion() {
  return heelwell_prefers_reduced_motion() != 0;
}

std::string PageOrigin() {
  char* origin = heelwell_page_origin();
  std::string text = origin ? origin : "";
  std::free(origin);
  return text;
}

bool OpenInNewTab(const std::string& url) {
  return heelwell_open_tab(url.c_str()) != 0;
}

void PersistData() {
  heelwell_persist(kDataDir);
}

void RunMainLoop(std::function<bool()> frame) {
  static std::function<bool()> kept;  // lives as long as the page
  kept = std::move(frame);
  emscripten_set_main_loop_arg(Frame, &kept, 0, true);
  std::abort();  // not reached: the browser calls Frame from now on
}

void ShowProgress(const std::string& text, double fraction) {
  heelwell_show_progress(text.c_str(), fraction);
}

void SendPointer(float x, float y, bool down) {
  heelwell_send_pointer(x, y, down ? 1 : 0);
}

}  // namespace heelwell::backend::web
