#pragma once
// Frame time and clocks. Game time is scaled by `timeScale`; real time is not.
#include <cstdint>

namespace heelwell::engine {

struct Time {
  float deltaTime = 0;          // scaled time of this frame
  float unscaledDeltaTime = 0;  // real time of this frame
  float timeScale = 1;
  double time = 0;          // game clock: sum of scaled frame times
  double unscaledTime = 0;  // real clock: sum of unscaled frame times
  uint64_t frameCount = 0;  // frames begun so far; the running frame's number

  void Advance(float unscaledDt) {
    unscaledDeltaTime = unscaledDt;
    deltaTime = unscaledDt * timeScale;
    time += deltaTime;
    unscaledTime += unscaledDt;
    ++frameCount;
  }
};

}  // namespace heelwell::engine
