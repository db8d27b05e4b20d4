/*
 * Records a running session frame by frame: BeforeStep notes the step length, pointer and screen
 * size, and AfterStep hands the finished frame to the writer. The header's store values and
 * consent state are taken before the first step, but the file is created only after it. Every
 * kCheckpointFrames frames a digest of the world is added, and the writer's failure and the file
 * size are checked then. Finish adds the closing digest. `failed_` ends recording for good, after
 * an error as well as after a normal finish.
 */
#include "app/recording/session_recorder.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/world.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"

namespace heelwell::app {

using engine::Log;
using engine::Str;

namespace session_events {

std::string Size(int width, int height) {
  return Str("size ", width, " ", height);
}

std::optional<std::pair<int, int>> ParseSize(const std::string& event) {
  std::istringstream in(event);
  std::string word;
  int width = 0, height = 0;
  // No window is larger than the platform's largest side.
  constexpr int kMaxSide = 8192;
  // Fails for a missing or non-numeric side too, because the stream then converts to false.
  if (!(in >> word >> width >> height) || word != "size" || width <= 0 || height <= 0 ||
      width > kMaxSide || height > kMaxSide)
    return std::nullopt;
  std::string rest;
  // Anything after the two numbers refuses the event, as in "size 800 600 x".
  if (in >> rest) return std::nullopt;
  return std::make_pair(width, height);
}

}  // namespace session_events

SessionRecorder::SessionRecorder(std::filesystem::path file, SessionHeader header,
                                 std::filesystem::path consentFile, uint64_t maxBytes,
                                 const std::filesystem::path& contentDir)
    : file_(std::move(file)),
      header_(std::move(header)),
      consentFile_(std::move(consentFile)),
      maxBytes_(maxBytes) {
  // The header then keeps the fingerprint it came with.
  if (contentDir.empty()) return;
  // Reading the whole content folder takes milliseconds the first frame does not need.
  auto take = [contentDir] { return ContentFingerprint(contentDir); };
  try {
    fingerprint_ = std::async(std::launch::async, take);
  } catch (const std::system_error&) {
    fingerprint_ = std::async(std::launch::deferred, take);  // no thread to be had
  }
}

void SessionRecorder::BeforeStep(engine::World& world, float dt) {
  if (failed_) return;
  if (!headerTaken_) {
    headerTaken_ = true;
    header_.store = world.store().Entries();
    if (std::ifstream in{consentFile_, std::ios::binary}) {
      std::ostringstream text;
      text << in.rdbuf();
      header_.consent = text.str();
    }
  }
  frame_.dt = dt;
  const engine::PointerInput& p = world.pointer();
  const PointerSample pointer{p.screenPosition.x, p.screenPosition.y, p.down};
  // Only a change is stored; a frame without a pointer sample means it stayed as it was.
  if (pointer != lastPointer_) frame_.pointer = pointer;
  lastPointer_ = pointer;
  if (world.screenWidth() != width_ || world.screenHeight() != height_) {
    width_ = world.screenWidth();
    height_ = world.screenHeight();
    // First in the frame: a replay sizes its screen before anything else happens.
    frame_.keys.insert(frame_.keys.begin(), session_events::Size(width_, height_));
  }
}

void SessionRecorder::Open() {
  // Waits here if the content is still being read; with the deferred fallback, the reading happens
  // now.
  if (fingerprint_.valid()) header_.contentFingerprint = fingerprint_.get();
  std::string error;
  writer_ = SessionWriter::Create(file_, header_, &error);
  if (!writer_) {
    failed_ = true;
    Log::Error(Str("recording: ", error, "; the game goes on without recording"));
    return;
  }
  Log::Info(Str("recording: the session goes to ", file_.string()));
}

void SessionRecorder::AfterStep(engine::World& world) {
  if (!writer_ && headerTaken_ && !failed_) Open();
  if (!writer_) {
    // Without a writer the frame is dropped, so its events do not pile up.
    frame_ = {};
    return;
  }
  writer_->AddFrame(frame_);
  frame_ = {};
  if (writer_->frames() % kCheckpointFrames != 0) return;
  digest_.Capture(world);
  writer_->AddCheckpoint(digest_);
  if (std::string failure = writer_->failure(); !failure.empty()) {
    Log::Error(Str("recording: ", failure, "; recording stops, the game goes on"));
    writer_.reset();
    failed_ = true;
  } else if (maxBytes_ > 0 && writer_->fileBytes() >= maxBytes_) {
    Log::Info(Str("recording: the session reached ", maxBytes_ / (1024 * 1024),
                  " MB, the most a recording keeps; it ends here"));
    Finish(world);
  }
}

bool SessionRecorder::Finish(engine::World& world) {
  // A session that ends before its first AfterStep still gets a file, provided BeforeStep has
  // taken the header.
  if (!writer_ && headerTaken_ && !failed_) Open();
  if (!writer_) return false;
  digest_.Capture(world);
  std::string error;
  const uint64_t frames = writer_->frames();
  const bool ok = writer_->Finish(digest_, &error);
  writer_.reset();
  failed_ = true;  // nothing more is recorded
  if (ok) {
    Log::Info(Str("recording: ", frames, " frames written to ", file_.string()));
  } else {
    Log::Error(Str("recording: ", error));
  }
  return ok;
}

}  // namespace heelwell::app
