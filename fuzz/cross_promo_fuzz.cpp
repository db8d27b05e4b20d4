// The cross-promotion's two remote texts, whatever the server sends: the settings text and the
// catalogue go through the real CrossPromo (admission, rotation steps on its timer and on clicks,
// the picture set-up, a second run over the same store), and afterwards the player's own state is
// untouched and every key the catalogue wrote is a well-formed package of a 0 or 1.
//
// Input: one byte of options (low four bits: the authored category; the next two: the platform;
// 0x40: the pictures are served), then the settings text up to the first NUL byte, then the
// catalogue text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/content_library.hpp"
#include "engine/core/world.hpp"
#include "engine/store/memory_store.hpp"
#include "engine/ui/visuals.hpp"
#include "engine/ui/widgets.hpp"
#include "engine/util/log.hpp"
#include "game/crosspromo/catalogue_text.hpp"
#include "game/crosspromo/cross_promo.hpp"
#include "game/state/settings_keys.hpp"
#include "services/app/desktop_app_service.hpp"
#include "services/http/fake_http_client.hpp"
#include "services/images/http_image_loader.hpp"
#include "services/timing/service_clock.hpp"

namespace {

namespace engine = heelwell::engine;
namespace game = heelwell::game;
namespace keys = heelwell::game::keys;
namespace services = heelwell::services;

constexpr char kOwnId[] = "com.heelwell.footdoctor";
constexpr char kTemplate[] = "templates/crosspromo/cross_promo.json";

// What the player had before the run; none of it may change.
const std::pair<const char*, int32_t> kPlayerInts[] = {
    {keys::kTotalCoins, 1234},
    {keys::kSelectedLevel, 3},
    {keys::kUnlockedLevels, 4},
    {keys::kSelectedCharacter, 2},
};

// Any body of "ok" is a 2x2 picture, anything else fails to decode.
class TinyDecoder final : public services::PictureDecoder {
 public:
  std::optional<services::DecodedPicture> Decode(std::string_view bytes,
                                                 std::string* error) const override {
    if (bytes != "ok") {
      if (error) *error = "not a picture";
      return std::nullopt;
    }
    return services::DecodedPicture{2, 2, std::vector<uint8_t>(16, 0xff)};
  }
};

struct Fixture {
  engine::MemoryStore store;
  // The game's lockstep frame clock, on which the image loader decodes: runs do not depend on
  // thread timing.
  std::shared_ptr<services::ManualServiceClock> clock =
      std::make_shared<services::ManualServiceClock>(
          services::ManualServiceClock::Delivery::Lockstep);
  std::unique_ptr<engine::World> world;
  engine::GameObject* promoTemplate = nullptr;
  TinyDecoder decoder;

  Fixture() {
    engine::Log::SetStderrLevel(static_cast<engine::LogLevel>(4));  // silence: errors are expected
    engine::WorldOptions o;
    o.contentRoot = HEELWELL_FUZZ_CONTENT_DIR;
    o.store = &store;
    world = std::make_unique<engine::World>(std::move(o));
    world->SetFrameClock([c = clock](double now) { c->AdvanceTo(now); });
    engine::InstallVisuals(*world);
    std::vector<engine::ContentError> errors;
    promoTemplate = world->content().LoadTemplate(kTemplate, &errors);
    if (!promoTemplate) __builtin_trap();  // the content itself is broken
  }

  void ResetStore() {
    std::vector<std::string> all;
    for (const auto& entry : store.values()) all.push_back(entry.first);
    for (const std::string& key : all) store.DeleteKey(key);
    for (const auto& [key, value] : kPlayerInts) store.SetInt(key, value);
    store.SetString(keys::kRewardType, keys::kRewardTime);
    store.SetFloat(keys::kSoundVolume, 0.0f);
    store.SetFloat(keys::kMusicVolume, 0.2f);
  }
};

bool IsOwnKey(std::string_view key) {
  for (std::string_view own : keys::kOwnKeys) {
    if (key == own) return true;
  }
  return false;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckStore(const engine::MemoryStore& store) {
  for (const auto& [key, value] : kPlayerInts) Check(store.GetInt(key, -1) == value);
  Check(store.GetString(keys::kRewardType) == keys::kRewardTime);
  Check(store.GetFloat(keys::kSoundVolume, 1.0f) == 0.0f);
  Check(store.GetFloat(keys::kMusicVolume) == 0.2f);
  Check(store.GetInt(keys::kGameToShow, -1) >= 0);
  for (const auto& [key, value] : store.values()) {
    if (IsOwnKey(key)) continue;
    // A catalogue game's cycle mark: its package, never anything else.
    Check(game::catalogue::IsStoreIdentifier(key));
    const auto* mark = std::get_if<int32_t>(&value);
    Check(mark != nullptr && (*mark == 0 || *mark == 1));
  }
}

// One run of the game: a CrossPromo from the content, the texts served, a few minutes of menu
// with the icon shown, hidden and clicked.
void Run(Fixture& f, uint8_t options, const std::string& settings, const std::string& text) {
  engine::World& world = *f.world;
  services::FakeHttpClient http(world.mainThread());
  services::HttpImageLoader loader(http, f.decoder, world.mainThread(), f.clock);
  services::DesktopAppService::Config appConfig;
  appConfig.platform = static_cast<services::Platform>(((options >> 4) & 0x03) % 3);
  appConfig.applicationIdentifier = kOwnId;
  appConfig.headless = true;
  appConfig.opener = [](const std::string&) { return true; };
  services::DesktopAppService app(std::move(appConfig));
  world.SetService<services::HttpClient>(&http);
  world.SetService<services::ImageLoader>(&loader);
  world.SetService<services::AppService>(&app);

  engine::GameObject* root = world.Instantiate(*f.promoTemplate);
  auto* promo = root->GetComponent<game::CrossPromo>();
  Check(promo != nullptr);
  promo->selectCategory = static_cast<game::CrossPromo::Category>((options & 0x0f) % 9);
  http.Respond(promo->storeSettingLink, settings);
  http.Respond(promo->storeTextLink, text);
  if (options & 0x40) {
    for (const std::string& line : game::catalogue::SplitLines(text))
      http.Respond(promo->storeImagesFolderLink + game::catalogue::PercentEncode(line), "ok");
  }

  game::CrossPromo::ShowCrossPromotionIcon();
  engine::Ref<game::CrossPromo> live(promo);
  for (int frame = 0; frame < 200; ++frame) {
    world.StepFixed();
    game::CrossPromo* p = live.Get();
    if (!p) break;
    if (frame % 40 == 20) {
      if (engine::GameObject* icon = p->CrossPromoGO.Get())
        if (auto* button = icon->GetComponent<engine::Button>()) button->onClick.Raise();
    }
    if (frame == 120) game::CrossPromo::HideCrossPromotionIcon();
    if (frame == 150) game::CrossPromo::ShowCrossPromotionIcon();
  }

  // Every address the catalogue led to stays on the servers it was meant for.
  if (game::CrossPromo* p = live.Get()) {
    for (const std::string& url : http.RequestedUrls()) {
      if (url == p->storeSettingLink || url == p->storeTextLink) continue;
      Check(url.rfind(p->storeImagesFolderLink, 0) == 0);
    }
    for (const std::string& url : app.OpenedUrls()) {
      const bool android =
          url.rfind(p->androidStoreHost + game::CrossPromo::kAndroidDetailsPath, 0) == 0;
      const bool ios = url.rfind(p->iosStoreHost + game::CrossPromo::kIosAppPath, 0) == 0;
      Check(android || ios || url.empty());
    }
  }
  world.DestroyNow(root);
  for (engine::GameObject* other : world.RootObjects()) world.DestroyNow(other);
  world.StepFixed();
  world.SetService<services::HttpClient>(nullptr);
  world.SetService<services::ImageLoader>(nullptr);
  world.SetService<services::AppService>(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t split = rest.find('\0');
  const std::string settings = split == std::string::npos ? "1" : rest.substr(0, split);
  const std::string text = split == std::string::npos ? rest : rest.substr(split + 1);

  f.ResetStore();
  Run(f, options, settings, text);
  CheckStore(f.store);
  // The next run over the same store carries the cycle on.
  Run(f, options, settings, text);
  CheckStore(f.store);
  return 0;
}
