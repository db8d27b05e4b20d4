#pragma once
// A headless world with the cross-promotion of the content's template, talking real HTTP to a
// loopback catalogue server: libcurl client, SDL2_image decoding and a recording app service.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/images/sdl_picture_decoder.hpp"
#include "engine/content/content_library.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/visuals.hpp"
#include "engine/ui/widgets.hpp"
#include "game/crosspromo/catalogue_text.hpp"
#include "game/crosspromo/cross_promo.hpp"
#include "game/crosspromo/cross_promo_endpoints.hpp"
#include "services/app/desktop_app_service.hpp"
#include "services/http/curl_http_client.hpp"
#include "services/http/loopback_server.hpp"
#include "services/images/http_image_loader.hpp"
#include "support/picture_bytes.hpp"
#include "support/test_world.hpp"

namespace heelwell::game::testing {

using namespace std::chrono_literals;

inline constexpr char kOwnId[] = "com.heelwell.footdoctor";
inline constexpr char kTemplate[] = "templates/crosspromo/cross_promo.json";

// The real client, recording what the game asked for. A total time-out above `totalCap` is cut to
// it, so the test of a server slower than the time-out takes a moment instead of 15 s.
class RecordingHttpClient final : public services::HttpClient {
 public:
  RecordingHttpClient(services::HttpClient& inner, std::chrono::milliseconds totalCap)
      : inner_(inner), totalCap_(totalCap) {}

  services::HttpRequestId Get(std::string url, services::HttpOptions options,
                              services::HttpCallback callback) override {
    urls.push_back(url);
    asked.push_back(options);
    options.totalTimeout = std::min(options.totalTimeout, totalCap_);
    return inner_.Get(std::move(url), options,
                      [this, callback = std::move(callback)](services::HttpResult r) {
                        ++answered;
                        callback(std::move(r));
                      });
  }
  void Cancel(services::HttpRequestId id) override { inner_.Cancel(id); }

  // Requests whose address starts with `prefix`.
  std::vector<std::string> UrlsUnder(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& url : urls)
      if (url.rfind(prefix, 0) == 0) out.push_back(url);
    return out;
  }

  std::vector<std::string> urls;
  std::vector<services::HttpOptions> asked;
  int answered = 0;

 private:
  services::HttpClient& inner_;
  std::chrono::milliseconds totalCap_;
};

class CrossPromoFixture : public ::testing::Test {
 protected:
  CrossPromoFixture() {
    EXPECT_TRUE(server_.Start());
    engine::InstallVisuals(world());
    curl_ = std::make_unique<services::CurlHttpClient>(world().mainThread());
    http_ = std::make_unique<RecordingHttpClient>(*curl_, 1000ms);
    loader_ = std::make_unique<services::HttpImageLoader>(*http_, decoder_, world().mainThread());
    services::DesktopAppService::Config app;
    app.platform = services::Platform::Android;
    app.applicationIdentifier = kOwnId;
    app.headless = true;
    app_ = std::make_unique<services::DesktopAppService>(std::move(app));
    world().SetService<services::HttpClient>(http_.get());
    world().SetService<services::ImageLoader>(loader_.get());
    world().SetService<services::AppService>(app_.get());
    endpoints_ = CrossPromoEndpoints::ForServer(server_.Url(""));
    world().SetService<CrossPromoEndpoints>(&endpoints_);
  }

  ~CrossPromoFixture() override {
    // The CrossPromo cancels its requests while the services exist; the client stops before the
    // world's queue goes.
    for (engine::GameObject* root : world().RootObjects()) world().DestroyNow(root);
    loader_.reset();
    http_.reset();
    curl_.reset();
    tw_.reset();
  }

  engine::World& world() { return tw_->world(); }
  heelwell::testing::TestWorld& tw() { return *tw_; }
  engine::MemoryStore& store() { return tw_->store(); }
  services::LoopbackServer& server() { return server_; }
  RecordingHttpClient& http() { return *http_; }
  services::DesktopAppService& app() { return *app_; }

  std::string PicturesUrl() const { return endpoints_.picturesFolderUrl; }

  // The settings text, the catalogue, and a small picture for every line of it.
  void ServeCatalogue(const std::string& settings, const std::string& text) {
    server_.ServeText("/settings.txt", settings);
    server_.ServeText("/catalogue.txt", text);
    for (const std::string& line : catalogue::SplitLines(text)) ServePicture(line);
  }
  void ServePicture(const std::string& line) {
    server_.ServeText("/games/" + line, heelwell::testing::SvgBytes(16, 16, "#3366CC"), 200,
                      "image/svg+xml");
  }

  // The CrossPromo as the content authors it; `Start` has not run yet.
  CrossPromo* MakePromo() {
    std::vector<engine::ContentError> errors;
    engine::GameObject* root = world().content().LoadTemplate(kTemplate, &errors);
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    if (!root) return nullptr;
    engine::GameObject* copy = world().Instantiate(*root);
    return copy->GetComponent<CrossPromo>();
  }

  // Steps frames, letting real time pass for the HTTP worker, until `done` holds (at most ~10 s).
  template <class Pred>
  bool StepUntil(Pred done, int maxFrames = 4000) {
    for (int frame = 0; frame < maxFrames && !done(); ++frame) {
      tw_->Step();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  }
  // Until `requests` requests were made, every request made so far has its answer and every
  // picture downloaded has been decoded and handed over (or refused).
  bool StepUntilAnswered(size_t requests) {
    return StepUntil([&] {
      return http_->urls.size() >= requests &&
             static_cast<size_t>(http_->answered) == http_->urls.size() && loader_->Pending() == 0;
    });
  }
  bool StepUntilOffered(CrossPromo& promo, const std::string& package) {
    return StepUntil([&] { return promo.offeredPackage() == package; });
  }

  static engine::GameObject* IconRoot(const CrossPromo& promo) { return promo.CrossPromoGO.Get(); }
  static engine::Image* Icon(const CrossPromo& promo) { return promo.cpIcon.Get(); }
  static bool IconVisible(const CrossPromo& promo) {
    const engine::Image* icon = Icon(promo);
    return icon && icon->gameObject().activeInHierarchy();
  }
  // The catalogue line whose picture the icon shows, or "" when it shows none.
  std::string IconPicture(const CrossPromo& promo) const {
    const engine::Image* icon = Icon(promo);
    if (!icon || !icon->sprite) return "";
    const std::string& name = icon->sprite->name();
    return name.rfind(endpoints_.picturesFolderUrl, 0) == 0
               ? name.substr(endpoints_.picturesFolderUrl.size())
               : name;
  }
  static void Click(const CrossPromo& promo) {
    engine::GameObject* root = IconRoot(promo);
    ASSERT_NE(root, nullptr);
    root->GetComponent<engine::Button>()->onClick.Raise();
  }

  engine::LogCapture log_;
  services::LoopbackServer server_;
  std::unique_ptr<heelwell::testing::TestWorld> tw_ =
      std::make_unique<heelwell::testing::TestWorld>();
  std::unique_ptr<services::CurlHttpClient> curl_;
  std::unique_ptr<RecordingHttpClient> http_;
  backend::SdlPictureDecoder decoder_;
  std::unique_ptr<services::HttpImageLoader> loader_;
  std::unique_ptr<services::DesktopAppService> app_;
  CrossPromoEndpoints endpoints_;
};

}  // namespace heelwell::game::testing
