#include "app/game_runtime.hpp"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "app/clock_joins.hpp"
#include "app/crosspromo_demo.hpp"
#include "app/host.hpp"
#include "app/recording/flight_recorder.hpp"
#include "app/recording/recorded_http.hpp"
#include "app/recording/session_recorder.hpp"
#include "app/splash_content_check.hpp"
#include "app/startup_files.hpp"
#include "backend/audio/sdl_audio_device.hpp"
#include "backend/images/sdl_picture_decoder.hpp"
#include "backend/platform.hpp"
#include "engine/audio/audio_install.hpp"
#include "engine/audio/null_audio_device.hpp"
#include "engine/content/content_library.hpp"
#include "engine/content/scene_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/input/pointer_router.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "engine/render/render_system.hpp"
#include "engine/store/folder_lock.hpp"
#include "engine/store/memory_store.hpp"
#include "engine/store/sqlite_store.hpp"
#include "engine/ui/visuals.hpp"
#include "engine/util/log.hpp"
#include "game/ads/ad_network_setup.hpp"
#include "game/ads/ad_overlay.hpp"
#include "game/levelplay/game_manager.hpp"
#include "game/levelplay/level_list.hpp"
#include "game/menus/consent_form_overlay.hpp"
#include "game/menus/game_language.hpp"
#include "game/menus/scene_fallback.hpp"
#include "game/menus/shortcut_keys.hpp"
#include "game/notices/notice_overlay.hpp"
#include "game/state/access_settings.hpp"
#include "services/ads/simulated_ad_network.hpp"
#include "services/analytics/json_lines_analytics.hpp"
#include "services/app/desktop_app_service.hpp"
#include "services/consent/simulated_consent_facility.hpp"
#include "services/images/http_image_loader.hpp"
#include "services/timing/service_clock.hpp"

namespace heelwell::app {

namespace {

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only differences between two readings mean anything.
double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What a replay needs to build this same game: everything but the store and the consent answer,
// which the recorder reads when the first frame is about to run, and the content's fingerprint,
// which it takes on the side while the game starts.
SessionHeader RecordingHeader(const AppOptions& options,
                              const services::SimulationConfig& simulation,
                              const CrossPromoDemo* demo, const std::string& language) {
  SessionHeader header;
  header.gameVersion = HEELWELL_VERSION;
  header.seed = options.seed.value_or(engine::Random::kDefaultSeed);
  // The ad network exactly as this game has it, headless or not.
  std::string ads = options.ads;
  if (ads.find("autoclose") == std::string::npos)
    ads += std::string(ads.empty() ? "" : ",") +
           (simulation.autoClose ? "autoclose=on" : "autoclose=off");
  header.options = {"--ads", ads};
  if (!options.consentRegion.empty())
    header.options.insert(header.options.end(), {"--consent", options.consentRegion});
  if (demo) header.options.insert(header.options.end(), {kRecordedCatalogueOption, demo->baseUrl});
  // The texts are part of the state checked: a replay speaks the language the session spoke.
  if (!language.empty()) header.options.insert(header.options.end(), {"--lang", language});
  return header;
}

}  // namespace

// The store opened on a thread of its own; its messages are held back and written when it is
// taken over, so that the log reads as if it had been opened in its place.
class GameRuntime::StoreOpening {
 public:
  StoreOpening() = default;
  StoreOpening(const StoreOpening&) = delete;
  StoreOpening& operator=(const StoreOpening&) = delete;
  ~StoreOpening() { Finish(); }

  // Without a thread to be had the store is opened in its place (Finish says so).
  void Begin(GameRuntime& runtime) {
    try {
      thread_ = std::thread([this, &runtime] {
        engine::LogHold hold;
        runtime.OpenStore();
        messages_ = hold.Take();
      });
    } catch (const std::system_error&) {
    }
  }
  // Waits for the store and writes its messages; false when it was never begun.
  bool Finish() {
    if (!thread_.joinable()) return false;
    thread_.join();
    engine::LogHold::Write(messages_);
    messages_.clear();
    return true;
  }

 private:
  std::thread thread_;
  std::vector<engine::LogRecord> messages_;
};

void InstallEngineSystems(engine::World& world, engine::AudioSystem& audio) {
  engine::InstallVisuals(world);
  engine::InstallInput(world);
  engine::InstallPhysics(world);
  engine::InstallAudio(world, audio);
}

std::unique_ptr<GameRuntime> GameRuntime::Create(const AppOptions& options, std::string* error,
                                                 const ReplaySetup* replay, bool* folderInUse) {
  std::unique_ptr<GameRuntime> rt(new GameRuntime());
  rt->options_ = options;
  rt->replaying_ = replay != nullptr;
  const std::filesystem::path content = ContentDir(options);
  rt->dataDir_ = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  if (!rt->HoldDataFolder(error, folderInUse)) return nullptr;
  // The store is opened beside the rest of the start (a first start makes it and waits for the
  // disk) and taken over before the world is made, its messages logged at that point, or where
  // the start gives up.
  StoreOpening storeOpening;
  if (host::OpensTheStoreOnAWorker()) storeOpening.Begin(*rt);

  AppConfig appConfig;
  if (!LoadAppConfig(content, &appConfig, error)) return nullptr;
  std::optional<services::SimulationConfig> simulation =
      game::LoadSimulationConfig(content, options.ads, error);
  if (!simulation) return nullptr;
  if (!rt->OpenPlatform(error)) return nullptr;
  rt->StartFlightRecorder();
  // Headless nobody can press a close button: full-screen ads close themselves.
  if (rt->platform_->headless() && options.ads.find("autoclose") == std::string::npos)
    simulation->autoClose = true;
  if (!rt->StartSound(content, error)) return nullptr;
  if (!storeOpening.Finish()) rt->OpenStore();

  engine::WorldOptions wo;
  wo.contentRoot = content;
  wo.store = rt->store_.get();
  if (options.seed) wo.seed = *options.seed;
  wo.screenWidth = rt->platform_->width();
  wo.screenHeight = rt->platform_->height();
  rt->world_ = std::make_unique<engine::World>(std::move(wo));

  rt->MakeServices(appConfig, *simulation, replay);
  rt->JoinWorld(content, *simulation, replay);
  rt->world_->scenes().LoadScene(0);
  rt->contentCheck_ = std::make_unique<SplashContentCheck>(*rt->world_);
  return rt;
}

bool GameRuntime::HoldDataFolder(std::string* error, bool* folderInUse) {
  engine::FolderLock::Attempt hold = host::HoldDataFolder(dataDir_);
  switch (hold.outcome) {
    case engine::FolderLock::Outcome::kHeld:
      folderLock_ = std::move(hold.lock);
      return true;
    case engine::FolderLock::Outcome::kHeldElsewhere:
      if (folderInUse) *folderInUse = true;
      *error = engine::Str("another copy of the game",
                           hold.detail.empty() ? "" : " (process " + hold.detail + ")",
                           " is running on the data folder ", dataDir_.string(),
                           "; this one stops and leaves it alone");
      return false;
    case engine::FolderLock::Outcome::kUnavailable:
      break;
  }
  // Without the lock another copy could be writing the same store unseen: playing without saving
  // loses this run's progress, writing could overwrite the other's.
  engine::Log::Error(engine::Str("the data folder ", dataDir_.string(), " cannot be locked (",
                                 hold.detail, "); the game plays without saving this time"));
  withoutSaving_ = true;
  return true;
}

void GameRuntime::OpenStore() {
  if (withoutSaving_) {
    store_ = std::make_unique<engine::MemoryStore>();
  } else {
    store_ = engine::SqliteStore::Open(dataDir_ / "settings.db");
  }
}

bool GameRuntime::OpenPlatform(std::string* error) {
  backend::PlatformOptions po;
  // The desktop autoplay asks for headless in its options; the page's plays in its canvas.
  po.headless = options_.headless;
  po.fullscreen = options_.fullscreen;
  // The player's own window is remembered where it was left; a replay's or an autoplay's is not.
  if (options_.replay.empty() && !options_.autoplay) po.placementFile = dataDir_ / "window.json";
  // Pictures drawn in an earlier run are read back, not rasterised again; what is drawn is the
  // same either way, so every run shares the one cache.
  po.pictureCache = host::PictureCacheDir();
  platform_ = backend::Platform::Create(po, error);
  return platform_ != nullptr;
}

// A player's game in a window records itself, so that after any bug there is a file to send.
void GameRuntime::StartFlightRecorder() {
  // Only into a folder this game holds.
  if (!host::KeepsFlightRecordings() || platform_->headless() || replaying_ || options_.autoplay ||
      options_.noRecord || !options_.record.empty() || withoutSaving_)
    return;
  std::string error;
  options_.record = StartFlightRecording(dataDir_, &error);
  if (options_.record.empty())
    engine::Log::Error(engine::Str("recording: ", error, "; the game goes on without recording"));
  else
    recordLimit_ = kFlightRecordingBytes;
}

bool GameRuntime::StartSound(const std::filesystem::path& content, std::string* error) {
  audio_ = std::make_unique<engine::AudioSystem>();
  const std::filesystem::path recipes = SoundRecipesPath(content, error);
  if (recipes.empty()) return false;
  try {
    audio_->LoadRecipes(recipes);
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  // The first frame does not wait for a sound to be made: the splash's music is synthesised while
  // that frame is drawn (a headless mix waits for it, so it is heard the same either way).
  if (host::MakesSoundsOnAWorker()) audio_->MakeSoundsOnAWorker();
  bool soundOut = false;
  if (!platform_->headless() && !options_.mute)
    soundOut = audio_->UseDevice(std::make_unique<backend::SdlAudioDevice>());
  if (!soundOut) {
    auto device = std::make_unique<engine::NullAudioDevice>();
    nullAudio_ = device.get();
    audio_->UseDevice(std::move(device));
  }
  return true;
}

void GameRuntime::MakeServices(const AppConfig& appConfig,
                               const services::SimulationConfig& simulation,
                               const ReplaySetup* replay) {
  engine::World& world = *world_;
  const bool headless = platform_->headless();
  // Every simulated service counts its delays on the game's own unscaled clock, which only the
  // world's step moves; each move delivers what fell due, service by service in the order of
  // the join list.
  serviceClock_ = std::make_shared<services::ManualServiceClock>(host::ServiceDelivery());
  serviceClock_->SetJoinOrder({kClockJoinOrder.begin(), kClockJoinOrder.end()});
  world.SetFrameClock([clock = serviceClock_](double now) { clock->AdvanceTo(now); });
  if (replay) {
    auto http =
        std::make_unique<ReplayHttpClient>(world.mainThread(), serviceClock_, replay->currentFrame);
    replayHttp_ = http.get();
    http_ = std::move(http);
  } else {
    http_ = host::MakeHttpClient(world.mainThread(), headless, serviceClock_);
  }
  ads_ = std::make_unique<services::SimulatedAdNetwork>(simulation, serviceClock_);
  services::SimulatedConsentFacility::Config consentConfig;
  if (auto region = services::ParseConsentRegion(options_.consentRegion))
    consentConfig.region = *region;
  consentConfig.stateFile = dataDir_ / "consent.json";
  consentConfig.clock = serviceClock_;
  if (options_.consentLatency) consentConfig.latency = *options_.consentLatency;
  consent_ = std::make_unique<services::SimulatedConsentFacility>(consentConfig);
  analytics_ = std::make_unique<services::JsonLinesAnalytics>(
      dataDir_, appConfig.applicationIdentifier, services::JsonLinesAnalytics::Clock{},
      serviceClock_);
  services::DesktopAppService::Config appServiceConfig;
  appServiceConfig.platform = appConfig.platform;
  appServiceConfig.applicationIdentifier = appConfig.applicationIdentifier;
  appServiceConfig.headless = headless;
  appServiceConfig.opener = host::UrlOpener();
  appService_ = std::make_unique<services::DesktopAppService>(appServiceConfig);
}

void GameRuntime::JoinWorld(const std::filesystem::path& content,
                            const services::SimulationConfig& simulation,
                            const ReplaySetup* replay) {
  engine::World& world = *world_;
  const bool headless = platform_->headless();
  InstallEngineSystems(world, *audio_);
  game::InstallLevelList(world);
  render_ = world.GetSystem<engine::RenderSystem>();
  world.SetService<services::AdService>(ads_.get());
  world.SetService<services::AnalyticsService>(analytics_.get());
  world.SetService<services::ConsentFacility>(consent_.get());
  world.SetService<services::AppService>(appService_.get());
  // Headless runs (tests, CI, autoplay) never reach outside the machine: they get the demo too.
  if (replay && replay->catalogueBase) {
    crossPromoDemo_ = UseCrossPromoDemoAt(*replay->catalogueBase, world);
  } else if (!replay) {
    crossPromoDemo_ = host::StartCatalogue(content, world, options_.crosspromoDemo || headless);
  }
  // The language of the texts (the launch has refused a --lang the tables do not hold).
  game::GameLanguage::Install(world, options_.language, game::SystemLanguage());
  game::access::FollowAccessSettings(world);
  if (!options_.record.empty()) {
    SessionHeader header = RecordingHeader(options_, simulation, crossPromoDemo_.get(),
                                           world.content().strings().language());
    recorder_ = std::make_unique<SessionRecorder>(
        options_.record, std::move(header),
        dataDir_ / services::SimulatedConsentFacility::kFileName, recordLimit_, content);
    SessionRecorder* recorder = recorder_.get();
    http_ = std::make_unique<RecordingHttpClient>(
        std::move(http_),
        [recorder](const RecordedHttpAnswer& answer) { recorder->NoteAnswer(answer); });
  }
  pictureDecoder_ = std::make_unique<backend::SdlPictureDecoder>();
  // Pictures are decoded off the main thread. Headless, and whenever the session is recorded, on
  // the frame clock: each is shown in the frame after its download arrived, which waits for it,
  // so the frame never depends on how fast the machine decodes. In a window otherwise, as soon
  // as it can: a frame never waits for a picture. The page has no threads: there its clock's
  // move decodes them.
  const bool lockstepPictures =
      headless || !options_.record.empty() || serviceClock_->DeliversInMove();
  images_ = std::make_unique<services::HttpImageLoader>(
      *http_, *pictureDecoder_, world.mainThread(), lockstepPictures ? serviceClock_ : nullptr);
  world.SetService<services::HttpClient>(http_.get());
  world.SetService<services::ImageLoader>(images_.get());
  // Full-screen ads and banners over everything; taps on them never reach the game.
  game::AdOverlay::Install(world, *ads_);
  // The consent form over the ads, and modal while it is shown.
  game::ConsentFormOverlay::Install(world, *consent_);
  // Short notices over everything; they take no presses.
  game::NoticeOverlay::Install(world);
  game::ReturnToMenuWhenASceneFails(world);

  auto windowEvent = [this](const char* event) { SendEvent(event); };
  platform_->onAppStateChanged = [windowEvent](bool foreground) {
    windowEvent(foreground ? session_events::kForeground : session_events::kBackground);
  };
  platform_->onFocusChanged = [windowEvent](bool focused) {
    windowEvent(focused ? session_events::kFocusGained : session_events::kFocusLost);
  };
}

GameRuntime::~GameRuntime() {
  if (recorder_ && world_) recorder_->Finish(*world_);
  if (store_) store_->Save();
  // The game's objects go first, while the services they talk to still exist; then the HTTP
  // client, which posts into the world's queue; then the world itself.
  if (world_) world_->DestroyTreesNow(world_->RootObjects());
  images_.reset();
  http_.reset();
  world_.reset();
  crossPromoDemo_.reset();
}

bool GameRuntime::headless() const {
  return platform_->headless();
}

bool GameRuntime::Frame(bool draw, std::optional<float> step) {
  engine::World& world = *world_;
  float dt = world.fixedStep;
  // The demo catalogue answers from the second frame on: the first frame's requests wait at its
  // port, and the frame that hands their answers over waits for them (headless) or takes them
  // when they come (in a window), so nothing the game does depends on when the server is up.
  if (frames_ == 1 && crossPromoDemo_ && crossPromoDemo_->serve) crossPromoDemo_->serve();
  // Events headless too: that is where a Ctrl+C becomes the quit request.
  if (!platform_->PumpEvents(world)) return false;
  if (!headless()) {
    const double now = NowSeconds();
    if (lastTicks_ != 0)
      dt = static_cast<float>(std::min(0.1, now - static_cast<double>(lastTicks_) / 1e6));
    lastTicks_ = static_cast<uint64_t>(now * 1e6);
  }
  if (step) dt = *step;
  for (const std::string& key : platform_->keys()) SendEvent(session_events::kKeyPrefix + key);
  if (recorder_) recorder_->BeforeStep(world, dt);
  world.Step(dt);
  ++frames_;
  if (!headless() || draw) Draw();
  if (nullAudio_) {
    // Headless sound still plays out, so one-shots end and the mixer never backs up. After the
    // drawing, so that a sound first played in this frame is made while the frame is drawn.
    // At most a second of it a frame, however long the frame: a longer one has no sound to catch
    // up on, and its mix would be work and memory in proportion to the time.
    audioFramesDue_ = std::min(audioFramesDue_ + dt * 44100.0, 44100.0);
    const int frames = static_cast<int>(audioFramesDue_);
    audioFramesDue_ -= frames;
    if (frames > 0) nullAudio_->Advance(frames);
  }
  // The state as a replay of this frame will see it.
  if (recorder_) recorder_->AfterStep(world);
  // After the frame is shown, so the check never holds a picture up.
  if (contentCheck_ && !contentCheck_->done() && contentCheck_->Step() &&
      !contentCheck_->errors().empty())
    StopForDamagedContent();
  return !contentBroken_ && !appService_->QuitRequested();
}

void GameRuntime::StopForDamagedContent() {
  contentBroken_ = true;
  const std::vector<engine::ContentError>& errors = contentCheck_->errors();
  for (const engine::ContentError& e : errors) std::fprintf(stderr, "%s\n", e.ToString().c_str());
  std::fprintf(stderr, "heelwell: the game's content has %zu error%s and the game cannot run\n",
               errors.size(), errors.size() == 1 ? "" : "s");
  std::fflush(stderr);
  if (!headless())
    platform_->ShowErrorBox("Heelwell cannot run", SplashContentCheck::MessageFor(errors));
}

void GameRuntime::ApplyEvent(const std::string& event) {
  // Whoever leaves the game, for another window or by minimising it, finds the level paused.
  if (event == session_events::kBackground || event == session_events::kFocusLost) {
    if (game::GameManager* level = game::GameManager::instance.Get()) level->PauseIfPlaying();
  }
  if (event == session_events::kForeground || event == session_events::kBackground) {
    ads_->NotifyAppState(event == session_events::kForeground ? services::AppState::Foreground
                                                              : services::AppState::Background);
  } else if (event == session_events::kFocusLost || event == session_events::kFocusGained) {
    // Only the pause above.
  } else if (event.starts_with(session_events::kKeyPrefix)) {
    ApplyKey(event.substr(std::string_view(session_events::kKeyPrefix).size()));
  } else if (auto size = session_events::ParseSize(event)) {
    world_->SetScreenSize(size->first, size->second);
  } else {
    engine::Log::Warning(engine::Str("an unknown window event '", event, "' is ignored"));
  }
}

void GameRuntime::SendEvent(const std::string& event) {
  if (recorder_) recorder_->NoteEvent(event);
  ApplyEvent(event);
}

void GameRuntime::ApplyKey(const std::string& key) {
  if (key == "Escape") {
    game::OnBackKey(*world_);
  } else if (key == "M") {
    game::OnMuteKey(*world_);
  } else if (key == "F12") {
    if (const std::optional<std::filesystem::path> file = SaveNumberedScreenshot())
      game::NoticeOverlay::Show(*world_,
                                world_->content().strings().Format("notice.screenshot_saved",
                                                                   {file->filename().string()}));
  } else {
    engine::Log::Warning(engine::Str("an unknown key '", key, "' is ignored"));
  }
}

std::optional<std::filesystem::path> GameRuntime::SaveNumberedScreenshot() {
  const std::filesystem::path folder = dataDir_ / "screenshots";
  auto name = [&folder](int n) {
    char text[32];
    std::snprintf(text, sizeof text, "screenshot-%03d.png", n);
    return folder / text;
  };
  // A replay writes no pictures (a recording may press F12 in every frame): it names the one the
  // session wrote, counting from its own empty folder.
  if (replaying_) return name(++replayScreenshots_);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The next free number: a name that says nothing of the clock, so a replay names it the same.
  for (int n = 1; n < 100000; ++n) {
    const std::filesystem::path file = name(n);
    if (std::filesystem::exists(file, error)) continue;
    if (Screenshot(file)) return file;
    return std::nullopt;  // the platform has logged why
  }
  engine::Log::Error(engine::Str("no free screenshot name left in ", folder.string()));
  return std::nullopt;
}

std::optional<std::string> GameRuntime::ReplayDivergence() const {
  return replayHttp_ ? replayHttp_->divergence() : std::nullopt;
}

void GameRuntime::Draw() {
  if (render_) platform_->Render(render_->list());
}

bool GameRuntime::Screenshot(const std::filesystem::path& file) {
  // Headless frames are usually stepped without drawing, so the picture has to be made now.
  Draw();
  return platform_->SaveScreenshot(file);
}

bool GameRuntime::ScreenshotLater(const std::filesystem::path& file) {
  Draw();
  return platform_->SaveScreenshotLater(file);
}

bool GameRuntime::FinishScreenshots() {
  return platform_->FinishScreenshots();
}

}  // namespace heelwell::app
