#pragma once
// The cross-promotion of other games: fetches the remote settings and catalogue once per run,
// keeps the games of this game's category, downloads their pictures and rotates the menu icon
// through the games not yet offered in the current cycle. One for the whole run (`i`); it
// survives scene changes.
//
// Frames of a run:
//   created        "GameToShow" = 0; a duplicate destroys its object
//   first frame    GET storeSettingLink (the rotation interval in seconds)
//   settings ok    GET storeTextLink; its lines are admitted (see catalogue_text.hpp)
//   catalogue ok   ProcessTextData now and every repeatRate s of game time (once, for a rate
//                  of 0 or less); the first step removes the store's counters of games not in
//                  use, and the first step that selects a game requests every picture
//   any failure    logged; nothing more this run, and show requests stay pending
//
// Icon states (ShowCrossPromotionIcon / HideCrossPromotionIcon, static, act on `i`):
//   initial        showOnDownload false, stopShowing false  icon as authored (hidden)
//   pending show   true,  false   hidden; every finished picture download repeats the show
//   shown          any,   false   visible, animated; rotation steps run
//   hidden         false, true    hidden; rotation steps do nothing
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/sequence.hpp"
#include "engine/ui/widgets.hpp"
#include "services/http/http_client.hpp"
#include "services/images/image_loader.hpp"

namespace heelwell::game {

class CrossPromo : public engine::Component {
 public:
  // The catalogue's category numbers.
  enum class Category : int32_t {
    Uncategorized = 0,
    Action = 1,
    Beauty = 2,
    Parking = 3,
    Simulation = 4,
    Doctor = 5,
    HyperCasual = 6,
    Sports = 7,
    Horror = 8,
  };

  // The built-in picture folder; the content names the server that is really used.
  static constexpr char kDefaultImagesFolderLink[] = "https://crosspromo.heelwell.example/games/";
  // Paths of the store pages after the configured host; the package follows each directly.
  static constexpr char kAndroidDetailsPath[] = "/store/apps/details?id=";
  static constexpr char kIosAppPath[] = "/app/id";
  // The boolean parameter of the icon's animation state machine.
  static constexpr char kAnimateParameter[] = "Animate";

  // The live cross-promotion; empty before the first one wakes (and once it is destroyed).
  static inline engine::Ref<CrossPromo> i;

  // ---- fields in declared order
  engine::Ref<engine::GameObject> CrossPromoGO;  // authored: the icon's root (button, animator)
  engine::Ref<engine::Image> cpIcon;             // authored: shows the offered game's picture
  std::string imageLink;                         // package of the offered game
  std::string storeTextLink;                     // authored: the catalogue text
  std::string storeSettingLink;                  // authored: the settings text
  std::string storeImagesFolderLink = kDefaultImagesFolderLink;  // authored: picture prefix

 private:
  std::string appPlayStoreLink;
  std::string app;
  std::string appPackage;
  std::string category;
  std::vector<std::string> appsText;
  int32_t categoryNo = 0;
  int32_t repeatRate = 0;

 public:
  Category selectCategory = Category::Uncategorized;          // authored; the catalogue wins
  std::vector<std::string> allAppPackages;                    // lines whose pictures were requested
  std::vector<engine::Ref<engine::Image>> downloadedSprites;  // picture holders, same order
  std::map<std::string, engine::Ref<engine::Image>> imagesDictionary;  // package -> holder
  engine::Ref<engine::GameObject> downloadedImagesParent;  // authored: parent of the holders

 private:
  std::string downloadedString;
  bool showOnDownload = false;
  bool stopShowing = false;

 public:
  // Authored store hosts ("https://host", "itms-apps://host"); the page path follows them.
  std::string androidStoreHost;
  std::string iosStoreHost;

  static void Describe(engine::TypeInfo<CrossPromo>& t);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Creates the picture holders and requests every picture.
  void DownloadAllImages();
  // Act on `i`; without a live CrossPromo they log a warning and do nothing.
  static void ShowCrossPromotionIcon();
  static void HideCrossPromotionIcon();
  // The image loader's callback for a finished picture download, shown or not.
  void Downloaded();
  // For authored callbacks: carries out a pending show on the icon's image alone.
  void CheckOnDownload();

  // Read-only views of the private state, for the menu and the tests.
  const std::string& offeredPackage() const { return appPackage; }
  const std::string& offeredStoreLink() const { return appPlayStoreLink; }
  const std::vector<std::string>& linesInUse() const { return appsText; }
  const std::string& catalogueText() const { return downloadedString; }
  int32_t rotationInterval() const { return repeatRate; }
  bool showPending() const { return showOnDownload; }
  bool hidden() const { return stopShowing; }

 private:
  // One rotation step (invoked by name, repeatedly, and by a click on the icon).
  void ProcessTextData();
  // The icon's click: opens the offered game's page, counts it as offered, moves on.
  void OnClickListener();

  // One pass of ProcessTextData; true when it skipped a game and the step must run again.
  bool RotationPass();
  void Show();
  void Hide();
  void BuildStoreLink();
  void PruneCounters();
  std::string OwnIdentifier() const;
  // The parts of a rotation step: the catalogue cut to this game's category (false on a
  // malformed line), and the chosen game's icon shown with its store link on the button.
  bool KeepOwnCategory(const std::string& own);
  void ShowOffered();
  engine::Sequence FetchSettings();
  engine::Sequence FetchCatalogue();
  void CancelDownloads();

  services::HttpRequestId settingsRequest_ = 0;
  services::HttpRequestId catalogueRequest_ = 0;
  std::vector<services::ImageLoadId> pictureLoads_;
  bool countersPruned_ = false;
};

const engine::EnumDesc& DescribeEnum(CrossPromo::Category*);

}  // namespace heelwell::game
