#pragma once
// The content folder the tests read: the shipped content, or the folder named by
// HEELWELL_CONTENT_DIR (as the game itself follows it), so that a suite can be run again on a
// copy of the content with one more level or procedure (tests/content_copies).
#include <filesystem>

namespace heelwell::testing {

const std::filesystem::path& TestContentDir();

// The frames of a headless run in which the check under the splash reads every file of
// `content` (every template, then every scene of build.json, one a frame after the first frame),
// with two to spare, so that a run of this length meets whatever that check finds.
int SplashCheckFrames(const std::filesystem::path& content);

}  // namespace heelwell::testing
