#pragma once
// Everything a running game is made of, in the order it must be built and torn down: the
// settings store, the sound, the outside services, the world with its engine systems and the
// window (or the headless frame). Used by the main loop, the autoplay and the end-to-end tests.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace heelwell::engine {
class AudioSystem;
class NullAudioDevice;
class FolderLock;
class SettingsStore;
class World;
class RenderSystem;
}  // namespace heelwell::engine
namespace heelwell::services {
class AnalyticsService;
class AppService;
class DesktopAppService;
class CurlHttpClient;
class HttpClient;
class SimulatedAdNetwork;
class SimulatedConsentFacility;
class HttpImageLoader;
class PictureDecoder;
class ManualServiceClock;
struct SimulationConfig;
}  // namespace heelwell::services
namespace heelwell::backend {
class Platform;
}

namespace heelwell::app {

struct AppConfig;
struct CrossPromoDemo;
class SplashContentCheck;
struct RecordedFrame;
class ReplayHttpClient;
class SessionRecorder;

// What a replay changes in the game it builds: HTTP answers come from the recording, and the
// cross-promotion addresses are the recorded demo server's, with no server started.
struct ReplaySetup {
  // The recorded frame being stepped.
  std::function<const RecordedFrame*()> currentFrame;
  std::optional<std::string> catalogueBase;
};

// The options of a recording's header that change the game, as `GameRuntime` writes them:
// "--ads <options>", "--consent <region>", "--catalogue <address of the demo server>".
inline constexpr char kRecordedCatalogueOption[] = "--catalogue";

// The engine systems every world of the game has: drawing, pointer, trigger contacts, sound.
void InstallEngineSystems(engine::World& world, engine::AudioSystem& audio);

class GameRuntime {
 public:
  // Null with a one-line reason when the game cannot start (e.g. broken configuration). With
  // `options.record` the session is recorded; `replay` builds the game for a replay. The game
  // holds its data folder from the start (see engine/store/folder_lock.hpp): when another copy
  // holds it, nothing there is touched and `*folderInUse` (when given) is set.
  static std::unique_ptr<GameRuntime> Create(const AppOptions& options, std::string* error,
                                             const ReplaySetup* replay = nullptr,
                                             bool* folderInUse = nullptr);
  ~GameRuntime();
  GameRuntime(const GameRuntime&) = delete;
  GameRuntime& operator=(const GameRuntime&) = delete;

  engine::World& world() { return *world_; }
  engine::SettingsStore& store() { return *store_; }
  engine::AudioSystem& audio() { return *audio_; }
  backend::Platform& platform() { return *platform_; }
  services::SimulatedAdNetwork& ads() { return *ads_; }
  const services::ManualServiceClock& serviceClock() const { return *serviceClock_; }
  services::DesktopAppService& appService() { return *appService_; }
  bool headless() const;
  const std::filesystem::path& dataDir() const { return dataDir_; }

  // One frame: events (windowed), a world step (real time in a window, the fixed step headless,
  // or `step` when given), drawing (always in a window; headless only when `draw` is set), then
  // the frame's share of the content check while the splash runs. False once the game quits,
  // also when the check found damaged content (reported by then; see contentBroken).
  bool Frame(bool draw = false, std::optional<float> step = std::nullopt);
  // A recorded event of the window (see session_events): going to the background and back, or a
  // new size.
  void ApplyEvent(const std::string& event);
  // A key of the game's, by name (Platform::keys), as if pressed now.
  void ApplyKey(const std::string& key);
  // An event of the window or a key ("key Escape"), as the window would bring it before the next
  // frame: recorded when the session is, then applied.
  void SendEvent(const std::string& event);
  // Writes <data dir>/screenshots/screenshot-NNN.png, the next free number; the file, or nothing
  // (logged) when it could not be written. A replay writes nothing and names the next number.
  std::optional<std::filesystem::path> SaveNumberedScreenshot();
  // A replay's HTTP answers that do not fit what the game asked for.
  std::optional<std::string> ReplayDivergence() const;
  // Draws the current frame (headless too) and writes it as PNG.
  bool Screenshot(const std::filesystem::path& file);
  // The same, written on the platform's worker thread (see Platform::SaveScreenshotLater).
  bool ScreenshotLater(const std::filesystem::path& file);
  bool FinishScreenshots();
  uint64_t framesRun() const { return frames_; }
  // The start-up content check found errors: they were printed (and shown in a window's message
  // box) and the game stopped; the run's exit code is 1.
  bool contentBroken() const { return contentBroken_; }

 private:
  GameRuntime() = default;
  class StoreOpening;
  // The steps of Create, in order.
  bool HoldDataFolder(std::string* error, bool* folderInUse);
  bool OpenPlatform(std::string* error);
  void OpenStore();
  void StartFlightRecorder();
  bool StartSound(const std::filesystem::path& content, std::string* error);
  void MakeServices(const AppConfig& appConfig, const services::SimulationConfig& simulation,
                    const ReplaySetup* replay);
  void JoinWorld(const std::filesystem::path& content, const services::SimulationConfig& simulation,
                 const ReplaySetup* replay);
  void Draw();
  void StopForDamagedContent();

  AppOptions options_;
  bool replaying_ = false;
  uint64_t recordLimit_ = 0;  // of the flight recording
  int replayScreenshots_ = 0;
  std::filesystem::path dataDir_;
  // Declared first so it is released last, once everything that writes into the folder is gone.
  std::unique_ptr<engine::FolderLock> folderLock_;
  // The folder could not be locked: the store is kept in memory rather than risk another's.
  bool withoutSaving_ = false;
  std::unique_ptr<engine::SettingsStore> store_;
  std::unique_ptr<engine::AudioSystem> audio_;
  engine::NullAudioDevice* nullAudio_ = nullptr;
  double audioFramesDue_ = 0;
  std::shared_ptr<services::ManualServiceClock> serviceClock_;
  std::unique_ptr<services::SimulatedAdNetwork> ads_;
  std::unique_ptr<services::AnalyticsService> analytics_;
  std::unique_ptr<services::SimulatedConsentFacility> consent_;
  std::unique_ptr<services::DesktopAppService> appService_;
  std::unique_ptr<services::HttpClient> http_;
  ReplayHttpClient* replayHttp_ = nullptr;
  std::unique_ptr<SessionRecorder> recorder_;
  std::unique_ptr<services::PictureDecoder> pictureDecoder_;
  std::unique_ptr<services::HttpImageLoader> images_;
  std::unique_ptr<CrossPromoDemo> crossPromoDemo_;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<backend::Platform> platform_;
  engine::RenderSystem* render_ = nullptr;
  std::unique_ptr<SplashContentCheck> contentCheck_;
  bool contentBroken_ = false;
  uint64_t frames_ = 0;
  uint64_t lastTicks_ = 0;
};

}  // namespace heelwell::app
