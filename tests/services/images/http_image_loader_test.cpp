// The image loader over real HTTP: a picture reaches its image, and every way a download can go
// wrong leaves the image empty and still reports the download as finished, once.
#include "services/images/http_image_loader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backend/images/sdl_picture_decoder.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/widgets.hpp"
#include "services/http/curl_http_client.hpp"
#include "services/http/loopback_server.hpp"
#include "support/picture_bytes.hpp"
#include "support/test_world.hpp"

namespace heelwell::services {
namespace {

using namespace std::chrono_literals;
using heelwell::testing::Pixel;
using heelwell::testing::PngBytes;
using heelwell::testing::SvgBytes;

class HttpImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  engine::Image* NewImage(const char* name = "Holder") {
    return tw.world().CreateGameObject(name)->AddComponent<engine::Image>();
  }

  struct Done {
    // A counter, not a flag, so that a download reported twice is noticed.
    int calls = 0;
    bool shown = false;
  };

  // Steps the world (real time passing for the HTTP worker) until `done` holds; at most ~10 s.
  template <class Pred>
  bool StepUntil(Pred done) {
    for (int frame = 0; frame < 5000 && !done(); ++frame) {
      tw.Step();
      std::this_thread::sleep_for(2ms);
    }
    // Asks once more, so a condition that becomes true during the last frame still counts.
    return done();
  }

  // The callback keeps a reference, so the Done must outlive any load that could still report to
  // it.
  ImageDoneCallback Record(Done& done) {
    return [&done](bool shown) {
      ++done.calls;
      done.shown = shown;
    };
  }

  engine::LogCapture log;
  LoopbackServer server;
  // The order of these members matters: the client takes the world's main thread queue, and the
  // loader takes the client and the decoder. Destruction runs in reverse, so the loader goes first
  // and the world outlives the client.
  heelwell::testing::TestWorld tw;
  CurlHttpClient http{tw.world().mainThread()};
  backend::SdlPictureDecoder decoder;
  HttpImageLoader loader{http, decoder};
};

TEST_F(HttpImageLoaderTest, APictureReachesItsImage) {
  server.ServeText("/games/com.example.one_5", PngBytes(4, 3, Pixel{200, 10, 20, 255}), 200,
                   "image/png");
  engine::Image* image = NewImage();
  Done done;
  loader.Load(server.Url("/games/com.example.one_5"), image, Record(done));
  // The world has not been stepped yet, so a call counted here could only have come from inside
  // Load.
  EXPECT_EQ(done.calls, 0) << "never inside Load";
  ASSERT_TRUE(StepUntil([&] { return done.calls > 0; }));
  // The extra frames give a wrong second report time to arrive before the count is compared with
  // 1.
  tw.Step(3);
  EXPECT_EQ(done.calls, 1);
  EXPECT_TRUE(done.shown);
  ASSERT_NE(image->sprite, nullptr);
  ASSERT_NE(image->sprite->pixels(), nullptr);
  EXPECT_EQ(image->sprite->pixelSize().x, 4);
  EXPECT_EQ(image->sprite->pixelSize().y, 3);
  // The first byte is the first channel of the first pixel, the 200 passed to PngBytes above.
  EXPECT_EQ((*image->sprite->pixels())[0], 200);
  EXPECT_EQ(loader.Pending(), 0u);
}

struct FailureCase {
  const char* name;
  // Sets the server up and returns the address to load.
  std::function<std::string(LoopbackServer&)> serve;
};

class HttpImageLoaderFailure : public HttpImageLoaderTest,
                               public ::testing::WithParamInterface<FailureCase> {};

// Each case differs only in how the address is served; the required outcome is the same for all of
// them.
TEST_P(HttpImageLoaderFailure, LeavesTheImageEmptyAndStillReportsDone) {
  const std::string url = GetParam().serve(server);
  engine::Image* image = NewImage();
  Done done;
  loader.Load(url, image, Record(done));
  ASSERT_TRUE(StepUntil([&] { return done.calls > 0; }));
  tw.Step(3);
  EXPECT_EQ(done.calls, 1);
  EXPECT_FALSE(done.shown);
  EXPECT_EQ(image->sprite, nullptr);
  EXPECT_GE(log.CountContaining(url.substr(0, 20), engine::LogLevel::Warning), 1)
      << "the failure is logged";
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, HttpImageLoaderFailure,
    ::testing::Values(
        FailureCase{"NotFound", [](LoopbackServer& s) { return s.Url("/games/missing_5"); }},
        FailureCase{"BodyOverThePictureCap",
                    [](LoopbackServer& s) {
                      // One byte over the cap is the smallest body that must fail. With no length
                      // announced, the client can find out only by counting what it receives.
                      s.ServeBig("/games/huge_5", kPictureBodyCap + 1, /*announceLength=*/false);
                      return s.Url("/games/huge_5");
                    }},
        FailureCase{"NotAPicture",
                    [](LoopbackServer& s) {
                      // The status is 200, so the download itself succeeds and the failure has to
                      // come from decoding.
                      s.ServeText("/games/text_5", "<html>sorry</html>", 200, "text/html");
                      return s.Url("/games/text_5");
                    }},
        FailureCase{"PictureOverTheSizeLimit",
                    [](LoopbackServer& s) {
                      // The size is within the body cap and the markup is a real picture; it is
                      // the width of 2048 that must be refused.
                      s.ServeText("/games/wide_5", SvgBytes(2048, 16, "#00FF00"), 200,
                                  "image/svg+xml");
                      return s.Url("/games/wide_5");
                    }},
        FailureCase{"ServerDown",
                    [](LoopbackServer& s) {
                      // Starting and stopping a second server yields a well-formed address whose
                      // port has just been given up, while the fixture's server keeps running.
                      LoopbackServer gone;
                      EXPECT_TRUE(gone.Start());
                      std::string url = gone.Url("/games/any_5");
                      gone.Stop();
                      (void)s;
                      return url;
                    }},
        FailureCase{"NotHttp", [](LoopbackServer&) { return std::string("file:///etc/passwd"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpImageLoaderTest, AnImageGoneBeforeThePictureArrivesIsReportedNotShown) {
  // The slow route keeps the download under way while the image's object is destroyed.
  server.ServeSlow("/games/slow_5", SvgBytes(8, 8, "#000000"), 16, 20ms);
  engine::Image* image = NewImage();
  Done done;
  loader.Load(server.Url("/games/slow_5"), image, Record(done));
  // Destroyed before the first step, so the image is already on its way out when the answer
  // arrives. The pointer must not be used after this.
  tw.world().Destroy(&image->gameObject());
  ASSERT_TRUE(StepUntil([&] { return done.calls > 0; }));
  EXPECT_FALSE(done.shown);
}

TEST_F(HttpImageLoaderTest, CancelledOrOutlivedLoadsNeverCallBack) {
  server.ServeSlow("/games/slow_5", SvgBytes(8, 8, "#000000"), 16, 20ms);
  server.ServeText("/games/after_5", SvgBytes(8, 8, "#000000"), 200, "image/svg+xml");
  engine::Image* image = NewImage();
  // Separate records show which of the three loads called back.
  Done cancelled, outlived, after;
  const ImageLoadId id = loader.Load(server.Url("/games/slow_5"), image, Record(cancelled));
  loader.Cancel(id);
  {
    // This loader is destroyed with its load still pending, while the client it borrowed lives on,
    // so a late answer must not reach the dead loader or the callback.
    HttpImageLoader shortLived(http, decoder);
    shortLived.Load(server.Url("/games/slow_5"), image, Record(outlived));
  }
  // A later load answers only after the earlier ones are through the client's queue.
  loader.Load(server.Url("/games/after_5"), image, Record(after));
  ASSERT_TRUE(StepUntil([&] { return after.calls > 0; }));
  // More frames for a stray callback to show itself before the zero counts are checked.
  tw.Step(5);
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(outlived.calls, 0);
  // The same image still accepts a picture after a cancelled load and a destroyed loader.
  EXPECT_TRUE(after.shown);
}

}  // namespace
}  // namespace heelwell::services
