#pragma once
// The flight recorder: a window's game records every session by itself into
// <data dir>/recordings/, so that after any bug the player has the file to send. The last three
// sessions are kept, each at most kFlightRecordingBytes.
#include <cstdint>
#include <filesystem>
#include <string>

namespace heelwell::app {

inline constexpr int kFlightRecordingsKept = 3;
// About four hours of ordinary play.
inline constexpr uint64_t kFlightRecordingBytes = 16 * 1024 * 1024;
inline constexpr char kFlightRecordingsFolder[] = "recordings";

// Makes the folder, removes the oldest recordings so that, with this session's, three remain, and
// returns the file for this session ("session-20270104-145400.hwrec", local time, a number added
// when that name is taken). Empty with `error` (one line) when the folder cannot be made.
std::filesystem::path StartFlightRecording(const std::filesystem::path& dataDir,
                                           std::string* error);

}  // namespace heelwell::app
