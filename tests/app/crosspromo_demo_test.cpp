// The demo catalogue of `heelwell --crosspromo-demo`: served from the content folder inside the
// game, it feeds the real CrossPromo, and every picture in it is one the game can show.
#include "app/crosspromo_demo.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/crosspromo/cross_promo_fixture.hpp"
#include "app/game_runtime.hpp"
#include "engine/store/sqlite_store.hpp"
#include "game/state/settings_keys.hpp"
#include "support/test_content.hpp"

namespace heelwell::app {
namespace {

using game::CrossPromo;

class CrossPromoDemoTest : public game::testing::CrossPromoFixture {};

// Follows one demo from its start to the store page: the promo asks for its settings, catalogue
// and pictures, offers the first game, rotates to the second, and a tap opens that second game's
// page.
TEST_F(CrossPromoDemoTest, TheIconRotatesThroughTheDemoCatalogue) {
  std::unique_ptr<CrossPromoDemo> demo =
      StartCrossPromoDemo(heelwell::testing::TestContentDir(), world());
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->baseUrl, demo->server->Url(""));
  // Serving starts before the promo is made, so the promo's very first request, read below as
  // urls.front(), already goes to the demo's address.
  demo->serve();
  CrossPromo* promo = MakePromo();
  ASSERT_NE(promo, nullptr);
  CrossPromo::ShowCrossPromotionIcon();

  ASSERT_TRUE(StepUntil([&] { return IconVisible(*promo); }));
  ASSERT_TRUE(StepUntilAnswered(5));  // settings, catalogue and this game's three Doctor games
  EXPECT_EQ(http().urls.front(), demo->baseUrl + "/settings.txt");
  // The lines in use keep the catalogue's suffix, while the offered package has none:
  // com.heelwell.toothclinic_5 is offered as com.heelwell.toothclinic.
  EXPECT_EQ(promo->linesInUse(),
            (std::vector<std::string>{"com.heelwell.toothclinic_5", "com.heelwell.pawsvet_5",
                                      "com.heelwell.earclinic_5"}));
  EXPECT_EQ(promo->offeredPackage(), "com.heelwell.toothclinic");
  ASSERT_NE(Icon(*promo)->sprite, nullptr);
  EXPECT_NE(Icon(*promo)->sprite->pixels(), nullptr);

  // One full interval moves the offer on by one line, from the first to the second.
  tw().StepSeconds(static_cast<float>(promo->rotationInterval()));
  EXPECT_EQ(promo->offeredPackage(), "com.heelwell.pawsvet");

  // The tap opens the stand-in store page on the same server.
  Click(*promo);
  ASSERT_FALSE(app().OpenedUrls().empty());
  EXPECT_EQ(app().OpenedUrls().back(),
            demo->baseUrl + "/store/apps/details?id=com.heelwell.pawsvet");
  // Counted after the tap and before the fetch, so the final check shows that the page took
  // exactly one request and that nothing else was asked for while stepping.
  const size_t before = http().urls.size();
  // Stays empty until the callback runs, which tells an answer still awaited from one that came
  // back as a failure.
  std::optional<services::HttpResult> page;
  services::HttpOptions options;
  options.maxBodyBytes = 4096;
  http().Get(app().OpenedUrls().back(), options,
             [&](services::HttpResult r) { page = std::move(r); });
  ASSERT_TRUE(StepUntil([&] { return page.has_value(); }));
  EXPECT_TRUE(page->ok) << page->error;
  EXPECT_NE(page->body.find("demo catalogue"), std::string::npos);
  EXPECT_EQ(http().urls.size(), before + 1);
}

// A player's store file holding the counters of a thousand games that earlier catalogues listed:
// the game's first rotation step leaves only the game's own keys and the demo games in use.
TEST(CrossPromoDemoStore, CountersOfGamesNoLongerListedLeaveThePlayersStoreFile) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path dataDir =
      std::filesystem::temp_directory_path() / engine::Str("heelwell-counters-", getpid());
  std::filesystem::remove_all(dataDir);
  {
    // The inner block closes this store before the game opens the same file; the game's own block
    // does likewise before the keys are read back.
    auto store = engine::SqliteStore::Open(dataDir / "settings.db");
    for (int n = 0; n < 1000; ++n) store->SetInt(engine::Str("com.earlier.game", n), 1);
    store->SetInt("com.heelwell.pawsvet", 1);
    store->SetInt(game::keys::kTotalCoins, 350);
    store->SetInt(game::keys::kUnlockedLevels, 7);
  }
  {
    AppOptions options;
    options.headless = true;
    options.dataDir = dataDir;
    std::string error;
    std::unique_ptr<GameRuntime> game = GameRuntime::Create(options, &error);
    ASSERT_NE(game, nullptr) << error;
    for (int frame = 0; frame < 30; ++frame) game->Frame();
    ASSERT_NE(CrossPromo::i.Get(), nullptr);
    EXPECT_EQ(CrossPromo::i->linesInUse().size(), 3u);
  }
  std::vector<std::string> keys;
  for (const engine::StoreEntry& entry :
       engine::SqliteStore::Open(dataDir / "settings.db")->Entries())
    keys.push_back(entry.key);
  // Of the 1003 seeded keys, the thousand earlier games are gone and three remain. The game to
  // show and the toothclinic counter were not seeded, so the run itself wrote them. The comparison
  // also fixes the order of the entries.
  EXPECT_EQ(keys, (std::vector<std::string>{game::keys::kGameToShow, game::keys::kTotalCoins,
                                            game::keys::kUnlockedLevels, "com.heelwell.pawsvet",
                                            "com.heelwell.toothclinic"}));
  std::filesystem::remove_all(dataDir);
}

TEST(CrossPromoDemoContent, EveryListedGameHasAPictureTheGameCanShow) {
  const std::filesystem::path folder = heelwell::testing::TestContentDir() / "crosspromo";
  std::ifstream catalogueFile(folder / "catalogue.txt", std::ios::binary);
  std::stringstream text;
  text << catalogueFile.rdbuf();
  const std::vector<std::string> lines = game::catalogue::SplitLines(text.str());
  // Without a minimum, a missing or empty catalogue would leave the loop with nothing to check and
  // the test would pass.
  ASSERT_GE(lines.size(), 3u);
  backend::SdlPictureDecoder decoder;
  for (const std::string& line : lines) {
    EXPECT_TRUE(game::catalogue::IsStoreIdentifier(game::catalogue::Fields(line).front())) << line;
    // The whole catalogue line is the picture's file name, whereas the identifier check above
    // takes only its first field.
    std::ifstream in(folder / "games" / line, std::ios::binary);
    ASSERT_TRUE(in) << "no picture for " << line;
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string error;
    const auto picture = decoder.Decode(bytes.str(), &error);
    ASSERT_TRUE(picture) << line << ": " << error;
    // The cap applies to the encoded file as read from disk, not to the decoded pixels; a file of
    // exactly the cap's size passes.
    EXPECT_LE(bytes.str().size(), services::kPictureBodyCap) << line;
  }
}

}  // namespace
}  // namespace heelwell::app
