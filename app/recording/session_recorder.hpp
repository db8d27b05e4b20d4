#pragma once
// Records a running game into a session file: the header when the first frame is about to run
// (the store and the consent answer as the session found them), then every frame's step length,
// pointer and events and the HTTP answers it received, a state digest every 60 frames, and the
// state at the end.
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/recording/session_recording.hpp"
#include "engine/replay/state_digest.hpp"

namespace heelwell::engine {
class World;
}

namespace heelwell::app {

// The events of a frame besides the pointer, as a recording names them.
namespace session_events {
inline constexpr char kBackground[] = "background";
inline constexpr char kForeground[] = "foreground";
// The window lost the keyboard focus (another window in front) and got it back.
inline constexpr char kFocusLost[] = "focus-lost";
inline constexpr char kFocusGained[] = "focus-gained";
// "key <name>": a key of the game's (see Platform::keys).
inline constexpr char kKeyPrefix[] = "key ";
// "size <width> <height>": the window's size, in the first frame and whenever it changes.
std::string Size(int width, int height);
std::optional<std::pair<int, int>> ParseSize(const std::string& event);
}  // namespace session_events

inline constexpr uint64_t kCheckpointFrames = 60;

class SessionRecorder {
 public:
  // `header` without the store and consent, which the first frame fills in. With `maxBytes` the
  // recording ends complete at the first digest that takes the file past it. With `contentDir`
  // the header's content fingerprint is taken from that folder on a thread of its own while the
  // game starts, and the file is opened and its header written after the first frame is shown
  // (the frame's record is the same either way).
  SessionRecorder(std::filesystem::path file, SessionHeader header,
                  std::filesystem::path consentFile, uint64_t maxBytes = 0,
                  const std::filesystem::path& contentDir = {});

  void NoteEvent(std::string event) { frame_.keys.push_back(std::move(event)); }
  void NoteAnswer(const RecordedHttpAnswer& answer) { frame_.http.push_back(answer); }

  // Around each step. The first opens the file. A failure to write (a full disk) is logged in one
  // line and the game goes on without recording; the file holds the session up to its last
  // digest.
  void BeforeStep(engine::World& world, float dt);
  void AfterStep(engine::World& world);
  // The state at the end and the end record; false (with the reason logged) when the file is not
  // a complete recording.
  bool Finish(engine::World& world);

 private:
  // Opens the file with the header as the first frame found it.
  void Open();

  std::filesystem::path file_;
  SessionHeader header_;
  bool headerTaken_ = false;
  std::future<uint64_t> fingerprint_;
  std::filesystem::path consentFile_;
  uint64_t maxBytes_ = 0;
  std::unique_ptr<SessionWriter> writer_;
  bool failed_ = false;
  RecordedFrame frame_;
  std::optional<PointerSample> lastPointer_;
  int width_ = 0, height_ = 0;
  engine::StateDigest digest_;
};

}  // namespace heelwell::app
