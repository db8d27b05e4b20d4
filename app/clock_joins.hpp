#pragma once
// The services that hear each move of the game's one clock, in the order they hear it. A move
// calls them one after the other, and each delivers everything due before the next is called, so
// this order is part of what a recorded session replays (docs/ARCHITECTURE.md, "One clock"):
// - HTTP first: headless it waits for the answers due (the loopback demo server), in a window it
//   hands over only those that have arrived, so a real host never holds a frame up;
// - the ad network, the consent facility and the analytics dependency check;
// - the image loader's decoding worker last, so a picture whose download reached the game in one
//   frame is decoded while the next frame's clock moves and shown in that frame.
// The names are those the services join with; the clock keeps this order whatever order the
// services were made in.
#include <array>
#include <string_view>

namespace heelwell::app {

inline constexpr std::array<std::string_view, 5> kClockJoinOrder = {"http", "ads", "consent",
                                                                    "analytics", "image loader"};

}  // namespace heelwell::app
