/*
 * Fetches two texts in turn, an interval and a list of games, and from then on moves an icon along
 * that list, one step at a time. FetchSettings stores repeatRate and starts FetchCatalogue, which
 * fills downloadedString and schedules ProcessTextData by name. Each pass cuts appsText afresh
 * from that string, takes the line at the stored position and lets ShowOffered set picture, link
 * and click handler; a click runs a step too. The settings store holds the state of the cycle: the
 * position and one counter per package. Hidden holders receive the pictures, and the icon copies
 * from them.
 */
#include "game/crosspromo/cross_promo.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/render/sprite.hpp"
#include "engine/store/settings_store.hpp"
#include "engine/util/log.hpp"
#include "game/crosspromo/catalogue_text.hpp"
#include "game/crosspromo/cross_promo_endpoints.hpp"
#include "game/notices/open_link.hpp"
#include "game/state/settings_keys.hpp"
#include "services/app/app_service.hpp"
#include "services/http/url_check.hpp"

namespace heelwell::game {

using engine::GameObject;
using engine::Image;
using engine::Log;
using engine::Str;

namespace {

const engine::Registrar<CrossPromo> kRegister("CrossPromo");

// Outside text in a log line: escaped and cut short.
std::string ForLog(std::string_view text) {
  // The cut is made before the escaping, so the limit counts raw bytes: an 81-byte text gives its
  // first 80 bytes, escaped, and then the dots. The result can therefore be longer than 80
  // characters.
  constexpr size_t kMost = 80;
  std::string shown = services::UrlForLog(text.substr(0, kMost));
  if (text.size() > kMost) shown += "...";
  return shown;
}

// Writes the message and nothing more. The callers abandon the step themselves by returning false,
// which also ends the loop in ProcessTextData.
void LogMalformed(std::string_view line, const char* why) {
  Log::Error(Str("cross-promotion: catalogue line \"", ForLog(line), "\" is malformed (", why,
                 "); rotation step abandoned"));
}

// Gives `to` the picture `from` shows now. A downloaded picture is shared, not copied, so the
// icon keeps it even if the holder goes away.
void CopyPicture(const Image& from, Image& to) {
  const engine::Sprite* picture = from.sprite;
  if (picture && picture->pixels()) {
    // The pixels are compared, not the sprites, because the icon gets a Sprite object of its own
    // around the shared pixels. Comparing sprite pointers would never match, and each copy of the
    // same picture would build a new object.
    if (to.sprite && to.sprite->pixels() == picture->pixels()) return;  // already shown
    const engine::Vec2 size = picture->pixelSize();
    to.SetRuntimeSprite(std::make_unique<engine::Sprite>(
        picture->name(), static_cast<int>(size.x), static_cast<int>(size.y), picture->pixels()));
    return;
  }
  // The runtime sprite is cleared before the plain pointer is set. ShowOffered uses the same call
  // to leave an image with nothing to show, so in the other order it would wipe out the pointer
  // just assigned. A null picture takes this path as well and empties the icon.
  to.SetRuntimeSprite(nullptr);
  to.sprite = picture;  // an authored picture (or none) lives as long as the content
}

void CheckAddress(const std::string& url, const char* field, bool storeLink,
                  engine::CheckContext& ctx) {
  // An empty address is reported as missing and goes no further, so it does not get a second
  // report as a malformed one.
  if (url.empty()) {
    ctx.Missing(Str(field, " (an address of the cross-promotion configuration)"));
    return;
  }
  // CheckUrl answers with the reason for a refusal, and an empty answer means the address passed.
  // Store hosts may also use the itms-apps scheme; the three addresses that are downloaded from
  // may not.
  const std::string refusal = storeLink ? services::CheckUrl(url, {"http", "https", "itms-apps"})
                                        : services::CheckUrl(url, {"http", "https"});
  if (!refusal.empty()) ctx.Error(Str(field, " \"", ForLog(url), "\": ", refusal));
}

}  // namespace

// The pointer parameter is never read; its type alone selects this overload. The table is built on
// the first call and shared afterwards. Its numbers have to stay equal to those of the enum, since
// KeepOwnCategory casts a digit from the catalogue straight to a Category.
const engine::EnumDesc& DescribeEnum(CrossPromo::Category*) {
  static const engine::EnumDesc d{"Category",
                                  {{"Uncategorized", 0},
                                   {"Action", 1},
                                   {"Beauty", 2},
                                   {"Parking", 3},
                                   {"Simulation", 4},
                                   {"Doctor", 5},
                                   {"HyperCasual", 6},
                                   {"Sports", 7},
                                   {"Horror", 8}}};
  return d;
}

// ProcessTextData is also the string that FetchCatalogue hands to Invoke and InvokeRepeating, so
// the name here and the one there have to change together.
void CrossPromo::Describe(engine::TypeInfo<CrossPromo>& t) {
  t.Field("CrossPromoGO", &CrossPromo::CrossPromoGO)
      .Field("cpIcon", &CrossPromo::cpIcon)
      .Field("storeTextLink", &CrossPromo::storeTextLink)
      .Field("storeSettingLink", &CrossPromo::storeSettingLink)
      .Field("storeImagesFolderLink", &CrossPromo::storeImagesFolderLink)
      .Field("selectCategory", &CrossPromo::selectCategory)
      .Field("downloadedImagesParent", &CrossPromo::downloadedImagesParent)
      .Field("androidStoreHost", &CrossPromo::androidStoreHost)
      .Field("iosStoreHost", &CrossPromo::iosStoreHost)
      .Method("ProcessTextData", &CrossPromo::ProcessTextData)
      .Method("DownloadAllImages", &CrossPromo::DownloadAllImages)
      .Method("Downloaded", &CrossPromo::Downloaded)
      .Method("CheckOnDownload", &CrossPromo::CheckOnDownload)
      .Check([](const CrossPromo& c, engine::CheckContext& ctx) {
        const GameObject* icon = c.CrossPromoGO.Get();
        if (!icon) {
          ctx.Missing("CrossPromoGO (the icon's root object)");
        } else {
          // ShowOffered looks for the Button on this very object and passes over a missing one in
          // silence, so the icon would show games but not react to a click.
          if (!icon->GetComponent<engine::Button>()) ctx.Error("CrossPromoGO has no Button");
          // Hiding the icon deactivates it, which would stop the catalogue's download too.
          if (icon == &c.gameObject() || c.gameObject().IsDescendantOf(*icon))
            ctx.Error("CrossPromoGO must be below the CrossPromo's own object, not hold it");
        }
        if (!c.cpIcon.Get()) ctx.Missing("cpIcon (the image of the offered game's picture)");
        if (!c.downloadedImagesParent.Get()) ctx.Missing("downloadedImagesParent");
        CheckAddress(c.storeSettingLink, "storeSettingLink", false, ctx);
        CheckAddress(c.storeTextLink, "storeTextLink", false, ctx);
        CheckAddress(c.storeImagesFolderLink, "storeImagesFolderLink", false, ctx);
        CheckAddress(c.androidStoreHost, "androidStoreHost", true, ctx);
        CheckAddress(c.iosStoreHost, "iosStoreHost", true, ctx);
      });
}

// ---- life ---------------------------------------------------------------------------------------

void CrossPromo::Awake() {
  // The cycle position lasts one run; a duplicate resets it too.
  world().store().SetInt(keys::kGameToShow, 0);
  // When a scene with an authored CrossPromo loads again, the newcomer ends here, but the position
  // is already back at 0. The counters of the packages are not touched, so the live rotation
  // starts from the first line and skips the games it has offered in this cycle.
  if (CrossPromo* live = i.Get(); live && live != this) {
    world().Destroy(&gameObject());
    return;
  }
  i = this;
  world().MarkSurvivesSceneLoad(gameObject());
}

void CrossPromo::Start() {
  if (i.Get() != this) return;  // a duplicate that is on its way out
  // The addresses are replaced before FetchSettings starts, because it reads storeSettingLink at
  // once. The other four fields are read later, by FetchCatalogue, DownloadAllImages and
  // BuildStoreLink, and have their final values by then.
  if (const auto* endpoints = world().GetService<CrossPromoEndpoints>()) {
    auto take = [](std::string& field, const std::string& value) {
      if (!value.empty()) field = value;
    };
    take(storeSettingLink, endpoints->settingsUrl);
    take(storeTextLink, endpoints->catalogueUrl);
    take(storeImagesFolderLink, endpoints->picturesFolderUrl);
    take(androidStoreHost, endpoints->androidStoreHost);
    take(iosStoreHost, endpoints->iosStoreHost);
    Log::Info(Str("cross-promotion: catalogue from ", ForLog(storeTextLink)));
  }
  StartSequence(FetchSettings());
}

void CrossPromo::OnDestroy() {
  if (auto* http = world().GetService<services::HttpClient>()) {
    // An id of 0 means that no request is open: both fetches set theirs back to 0 once the answer
    // is in. A duplicate has never sent anything, so its end cancels nothing of the live one.
    if (settingsRequest_) http->Cancel(settingsRequest_);
    if (catalogueRequest_) http->Cancel(catalogueRequest_);
  }
  settingsRequest_ = catalogueRequest_ = 0;
  CancelDownloads();
}

void CrossPromo::CancelDownloads() {
  if (auto* loader = world().GetService<services::ImageLoader>()) {
    // Ids are added when a picture is requested and are not taken out when it arrives, so Cancel
    // is also called for loads that finished long ago.
    for (services::ImageLoadId id : pictureLoads_) loader->Cancel(id);
  }
  pictureLoads_.clear();
}

// ---- the two texts ------------------------------------------------------------------------------

engine::Sequence CrossPromo::FetchSettings() {
  services::HttpClient* http = world().GetService<services::HttpClient>();
  if (!http) {
    Log::Error("cross-promotion: no HTTP service; no catalogue this run");
    co_return;
  }
  // The callback owns a share of this result. If the sequence is destroyed while the request is
  // open, a late answer still writes to live memory. The optional inside stays empty until the
  // answer comes, and that is what the wait below tests.
  auto reply = std::make_shared<std::optional<services::HttpResult>>();
  services::HttpOptions options;
  options.maxBodyBytes = services::kSettingsTextBodyCap;
  // The id is kept in a member for the time of the wait, so that OnDestroy can cancel the request.
  settingsRequest_ = http->Get(storeSettingLink, options, [reply](services::HttpResult result) {
    *reply = std::move(result);
  });
  // A plain pointer: g++ 12 destroys the captures of a lambda made inside a co_await twice, so
  // the condition must own nothing. `reply` itself lives in this frame.
  const std::optional<services::HttpResult>* answer = reply.get();
  co_await engine::WaitUntil([answer] { return answer->has_value(); });
  settingsRequest_ = 0;
  const services::HttpResult result = std::move(**reply);
  // This empties the optional, not the shared pointer. The moved-from result goes now, even if the
  // callback still holds its share.
  reply->reset();

  if (!result.ok) {
    Log::Info("cross-promotion: the settings text did not arrive; no catalogue this run");
    co_return;
  }
  // The body has to be a number and nothing else. A rate of 0 is accepted here; FetchCatalogue
  // turns it into a single step.
  const std::optional<int32_t> rate = catalogue::ParseInteger(result.body);
  if (!rate) {
    Log::Error(Str("cross-promotion: the settings text \"", ForLog(result.body),
                   "\" is not a whole number of seconds; no catalogue this run"));
    co_return;
  }
  // The rate is stored before the next sequence starts, since FetchCatalogue reads it when it
  // schedules the rotation.
  repeatRate = *rate;
  StartSequence(FetchCatalogue());
}

engine::Sequence CrossPromo::FetchCatalogue() {
  services::HttpClient* http = world().GetService<services::HttpClient>();
  if (!http) co_return;
  auto reply = std::make_shared<std::optional<services::HttpResult>>();
  services::HttpOptions options;
  options.maxBodyBytes = services::kCatalogueBodyCap;
  // Same exchange as in FetchSettings: the id is there for OnDestroy, the callback fills the
  // shared result, and the wait ends when the result has a value.
  catalogueRequest_ = http->Get(
      storeTextLink, options, [reply](services::HttpResult result) { *reply = std::move(result); });
  // A plain pointer: g++ 12 destroys the captures of a lambda made inside a co_await twice, so
  // the condition must own nothing. `reply` itself lives in this frame.
  const std::optional<services::HttpResult>* answer = reply.get();
  co_await engine::WaitUntil([answer] { return answer->has_value(); });
  catalogueRequest_ = 0;
  const services::HttpResult result = std::move(**reply);
  reply->reset();

  if (!result.ok) {
    Log::Info("cross-promotion: the catalogue did not arrive; nothing to offer this run");
    co_return;
  }
  // Packages become settings keys and parts of addresses: only well-formed ones that are none of
  // the game's own keys get in, so a catalogue can never touch the wallet or the levels.
  const catalogue::AdmittedCatalogue admitted =
      catalogue::AdmitCatalogue(result.body, keys::IsOwnKey);
  // A dropped line costs only itself. Its reason is logged and the admitted lines are still used.
  for (const std::string& reason : admitted.dropped)
    Log::Error("cross-promotion: catalogue " + reason);
  // The admitted lines are joined again with a line break between them and none at the end, which
  // is the form SplitLines takes apart in each pass. Keeping the whole text lets every pass start
  // from the full catalogue.
  downloadedString.clear();
  for (const std::string& line : admitted.lines) {
    if (!downloadedString.empty()) downloadedString += '\n';
    downloadedString += line;
  }

  if (repeatRate <= 0) {
    Log::Warning(Str("cross-promotion: a rotation interval of ", repeatRate,
                     " s cannot repeat; the icon offers one game this run"));
    Invoke("ProcessTextData", 0);
  } else {
    // With a rate of 30, steps come at once, after 30 s, after 60 s and so on. A click on the icon
    // runs an extra step in between and does not shift this schedule.
    InvokeRepeating("ProcessTextData", 0, static_cast<float>(repeatRate));
  }
}

// ---- rotation -----------------------------------------------------------------------------------

std::string CrossPromo::OwnIdentifier() const {
  // Without the app service the identifier is empty. KeepOwnCategory then matches no line to this
  // game, and the authored selectCategory stays in force.
  const auto* app = world().GetService<services::AppService>();
  return app ? app->ApplicationIdentifier() : std::string();
}

void CrossPromo::ProcessTextData() {
  // A skipped game runs the step again; that ends at the first game not yet offered, or after
  // one reset of the cycle, so there is at most one more pass than there are lines.
  const size_t passes = catalogue::SplitLines(downloadedString).size() + 2;
  for (size_t pass = 0; pass < passes; ++pass) {
    // False ends the step for several reasons: a game was offered, the icon is hidden, the list is
    // empty or a line is malformed. True means only that a game was skipped.
    if (!RotationPass()) return;
  }
  Log::Error("cross-promotion: a rotation step found no game to offer");
}

bool CrossPromo::RotationPass() {
  // The timer keeps firing while the icon is hidden. Leaving before the store is touched keeps
  // position and counters as they were, so the rotation resumes where it stopped.
  if (stopShowing) return false;
  // The list is rebuilt in each pass because KeepOwnCategory replaces it with its shorter version.
  appsText = catalogue::SplitLines(downloadedString);
  const std::string own = OwnIdentifier();

  if (!KeepOwnCategory(own)) return false;
  // Pruning comes after the category cut, because it keeps just the packages that are left in
  // appsText, and before a counter is read. It also runs when the cut leaves nothing; then the
  // counters of all games go.
  if (!countersPruned_) {
    PruneCounters();
    countersPruned_ = true;
  }
  // With no lines there is no valid position. Going on would reset the position to 0 and read past
  // the end of the list.
  if (appsText.empty()) return false;

  engine::SettingsStore& store = world().store();
  const int32_t count = static_cast<int32_t>(appsText.size());
  int32_t position = store.GetInt(keys::kGameToShow, 0);
  if (position < 0 || position >= count) {
    // Only a store changed behind the game's back gets here; start the list again.
    Log::Warning(Str("cross-promotion: \"GameToShow\" ", position, " is outside the ", count,
                     " games; starting from the first"));
    position = 0;
    store.SetInt(keys::kGameToShow, 0);
  }
  app = appsText[static_cast<size_t>(position)];
  // The fields are views into the member app and hold only while it is unchanged. The package and
  // the category are therefore copied into strings of their own.
  const std::vector<std::string_view> fields = catalogue::Fields(app);
  appPackage = std::string(fields.front());
  if (fields.size() < 2) {
    LogMalformed(app, "no category");
    return false;
  }
  category = std::string(fields[1]);

  // The list stays filled after the first time, so later steps request nothing again. It takes
  // whole lines, after the category cut, so games outside this category get no request.
  // ShowOffered further down needs the holders made here.
  if (allAppPackages.empty()) {
    allAppPackages = appsText;
    DownloadAllImages();
  }

  const std::optional<int32_t> number = catalogue::ParseInteger(category);
  if (!number) {
    LogMalformed(app, "its category is not a number");
    return false;
  }
  categoryNo = *number;

  const int32_t offered = store.GetInt(appPackage, 0);
  // A missing counter reads as 0 and means not yet offered in this cycle. The first offer raises
  // it to 1, and from then on the game is skipped until the cycle is reset.
  if (offered <= 0) {
    store.SetInt(appPackage, offered + 1);
    ShowOffered();
    // The stored position names the game the next step will look at, not the one now shown. With
    // three games, position 1 becomes 2 and position 2 becomes 0.
    store.SetInt(keys::kGameToShow, position + 1 >= count ? 0 : position + 1);
    return false;
  }

  // Already offered in this cycle: skip it; past the last game a new cycle begins.
  if (position + 1 >= count) {
    // A reset needs the last game to be met with its counter already set. With a single game, the
    // first step offers it; the second finds its counter at 1, resets counter and position, and
    // the next pass offers it again.
    for (const std::string& line : appsText) store.SetInt(catalogue::Fields(line).front(), 0);
    store.SetInt(keys::kGameToShow, 0);
  } else {
    store.SetInt(keys::kGameToShow, position + 1);
  }
  return true;
}

bool CrossPromo::KeepOwnCategory(const std::string& own) {
  // This game's own line names its category.
  for (const std::string& line : appsText) {
    // An empty identifier must not match a line, hence the test before the comparison. If several
    // lines carry this game's package, the last one decides.
    if (own.empty() || catalogue::Fields(line).front() != own) continue;
    const size_t last = line.rfind('_');
    // The order of these tests matters. Without an underscore, last is npos and last + 1 wraps to
    // 0, so the digit tests would read the start of the line. The length test keeps them off the
    // end.
    if (last == std::string::npos || last + 1 >= line.size() || line[last + 1] < '0' ||
        line[last + 1] > '9') {
      LogMalformed(line, "its category is not a digit");
      return false;
    }
    // One character gives the category: '3' - '0' is 3, which is Parking. The enum has a fixed
    // underlying type, so a digit without an enumerator is still a valid value to compare with.
    selectCategory = static_cast<Category>(line[last + 1] - '0');
  }

  if (selectCategory != Category::Uncategorized) {
    // The kept lines are collected aside and replace appsText only at the end, so a malformed line
    // leaves the list uncut. Uncategorized skips this block and keeps the catalogue whole.
    std::vector<std::string> kept;
    for (const std::string& line : appsText) {
      const std::vector<std::string_view> fields = catalogue::Fields(line);
      if (fields.size() < 2) {
        LogMalformed(line, "no category");
        return false;
      }
      const std::optional<int32_t> number = catalogue::ParseInteger(fields[1]);
      if (!number) {
        LogMalformed(line, "its category is not a number");
        return false;
      }
      if (*number == static_cast<int32_t>(selectCategory) && fields[0] != own) kept.push_back(line);
    }
    appsText = std::move(kept);
  }
  return true;
}

void CrossPromo::ShowOffered() {
  // RotationPass has set appPackage just before. The package serves twice, as the key of the
  // picture holder here and as the end of the address in BuildStoreLink.
  imageLink = appPackage;
  BuildStoreLink();
  if (GameObject* iconRoot = CrossPromoGO.Get()) {
    if (auto* button = iconRoot->GetComponent<engine::Button>()) {
      // Each step adds a listener, so the old ones have to go first; otherwise one click would run
      // the handler once for every step so far. Listeners that others put on this button go too.
      button->onClick.RemoveAllListeners();
      // The button can outlive this component, so the listener holds a Ref and does nothing once
      // that is empty.
      button->onClick.AddListener([self = engine::Ref<CrossPromo>(this)] {
        if (CrossPromo* c = self.Get()) c->OnClickListener();
      });
    }
  }
  if (Image* icon = cpIcon.Get()) {
    auto holder = imagesDictionary.find(imageLink);
    if (holder != imagesDictionary.end() && holder->second.Get()) {
      CopyPicture(*holder->second.Get(), *icon);
    } else {
      icon->SetRuntimeSprite(nullptr);  // no holder: nothing to show
    }
  }
}

// Every game of a catalogue keeps a counter in the player's store while its line is in use; the
// counters of games no longer listed (or in another category now) go, so that catalogues that
// change over the months never pile up keys.
void CrossPromo::PruneCounters() {
  engine::SettingsStore& store = world().store();
  std::vector<std::string_view> inUse;
  for (const std::string& line : appsText) inUse.push_back(catalogue::Fields(line).front());
  int removed = 0;
  for (const engine::StoreEntry& entry : store.Entries()) {
    // Any key that is neither the game's own nor a listed package is taken for an old counter and
    // deleted. A new setting of the game must therefore be known to IsOwnKey, or the first
    // rotation step of a run removes it.
    if (keys::IsOwnKey(entry.key) ||
        std::find(inUse.begin(), inUse.end(), entry.key) != inUse.end())
      continue;
    store.DeleteKey(entry.key);
    ++removed;
  }
  if (removed > 0)
    Log::Info(Str("cross-promotion: removed the counters of ", removed,
                  " game(s) no longer in the catalogue"));
}

void CrossPromo::BuildStoreLink() {
  const auto* appService = world().GetService<services::AppService>();
  if (!appService) return;
  switch (appService->RunningPlatform()) {
    case services::Platform::Android:
      appPlayStoreLink =
          androidStoreHost + kAndroidDetailsPath + catalogue::PercentEncode(appPackage);
      break;
    case services::Platform::IOS:
      appPlayStoreLink = iosStoreHost + kIosAppPath + catalogue::PercentEncode(appPackage);
      break;
    case services::Platform::Desktop:
      break;  // no store of its own: the address stays as it was
  }
}

void CrossPromo::DownloadAllImages() {
  // Called again, it starts over rather than keeping two sets of holders.
  CancelDownloads();
  // The loads are cancelled before the images they were to fill are destroyed.
  for (const engine::Ref<Image>& old : downloadedSprites) {
    if (Image* image = old.Get()) world().Destroy(&image->gameObject());
  }
  imagesDictionary.clear();
  // The list gets its full length at once, so entry n belongs to line n even if the loop stops
  // early. The entries not reached stay empty.
  downloadedSprites.assign(allAppPackages.size(), engine::Ref<Image>());
  services::ImageLoader* loader = world().GetService<services::ImageLoader>();
  // The holders are made even without a loader. Show waits for the first holder, not for its
  // picture, so the icon can still appear.
  if (!loader) Log::Error("cross-promotion: no image loader; the icon gets no pictures");
  for (size_t n = 0; n < allAppPackages.size(); ++n) {
    const std::string& line = allAppPackages[n];
    const std::string package(catalogue::Fields(line).front());
    if (imagesDictionary.count(package) > 0) {
      Log::Error(Str("cross-promotion: package \"", ForLog(package),
                     "\" is listed twice; the pictures after it are not requested"));
      return;
    }
    GameObject* holder = world().CreateGameObject(Str("Sprite ", n), downloadedImagesParent.Get());
    Image* image = holder->AddComponent<Image>();
    downloadedSprites[n] = image;
    if (loader) {
      // The address ends in the whole encoded line, category included, while the dictionary below
      // is keyed by the package alone.
      pictureLoads_.push_back(loader->Load(storeImagesFolderLink + catalogue::PercentEncode(line),
                                           image, [self = engine::Ref<CrossPromo>(this)](bool) {
                                             if (CrossPromo* c = self.Get()) c->Downloaded();
                                           }));
    }
    imagesDictionary[package] = image;
    // The holders only keep the pictures; the icon copies them.
    holder->SetActive(false);
  }
}

// ---- the icon -----------------------------------------------------------------------------------

void CrossPromo::ShowCrossPromotionIcon() {
  if (CrossPromo* live = i.Get()) {
    live->Show();
  } else {
    Log::Warning("cross-promotion: no CrossPromo to show the icon");
  }
}

void CrossPromo::HideCrossPromotionIcon() {
  if (CrossPromo* live = i.Get()) {
    live->Hide();
  } else {
    Log::Warning("cross-promotion: no CrossPromo to hide the icon");
  }
}

void CrossPromo::Show() {
  // The test is whether the first holder exists, not whether its picture has arrived. Holders are
  // made by the first rotation step that selects a game, so an earlier call becomes a pending
  // show.
  const Image* first = downloadedSprites.empty() ? nullptr : downloadedSprites.front().Get();
  if (!first) {
    showOnDownload = true;
    // A pending show after Hide needs this. While stopShowing is true, RotationPass returns at
    // once, no holders would be made, and no download would come to complete the show.
    stopShowing = false;
    return;
  }
  Image* icon = cpIcon.Get();
  if (icon) CopyPicture(*first, *icon);
  BuildStoreLink();
  GameObject* iconRoot = CrossPromoGO.Get();
  if (iconRoot) iconRoot->SetActive(true);
  if (icon) icon->gameObject().SetActive(true);
  if (iconRoot) {
    if (auto* animator = iconRoot->GetComponent<engine::Animator>())
      animator->SetBool(kAnimateParameter, true);
  }
  // The showOnDownload flag is left as it is, so after a pending show each later download calls
  // Show again until Hide clears the flag.
  stopShowing = false;
}

void CrossPromo::Hide() {
  Image* icon = cpIcon.Get();
  if (!icon) return;
  if (GameObject* iconRoot = CrossPromoGO.Get()) iconRoot->SetActive(false);
  icon->gameObject().SetActive(false);
  // A pending show is cancelled as well; otherwise the next finished download would bring the icon
  // back.
  showOnDownload = false;
  stopShowing = true;
}

void CrossPromo::Downloaded() {
  if (showOnDownload) Show();
}

void CrossPromo::CheckOnDownload() {
  if (!showOnDownload) return;
  if (Image* icon = cpIcon.Get()) icon->gameObject().SetActive(true);
  stopShowing = false;
}

void CrossPromo::OnClickListener() {
  // The page is opened before the step below runs, because ProcessTextData replaces both the link
  // and appPackage with those of the next game.
  OpenLink(world(), appPlayStoreLink);
  if (!appPackage.empty()) world().store().SetInt(appPackage, 1);
  ProcessTextData();
}

}  // namespace heelwell::game
