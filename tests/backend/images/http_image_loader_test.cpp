// The image loader over real HTTP: a picture reaches its image, decoded off the main thread; every
// way a download can go wrong leaves the image empty and still reports the download as finished,
// once; on the lockstep frame clock a picture is shown in the frame after its download.
#include "services/images/http_image_loader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "backend/images/sdl_picture_decoder.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/widgets.hpp"
#include "services/http/curl_http_client.hpp"
#include "services/http/loopback_server.hpp"
#include "services/timing/service_clock.hpp"
#include "support/hostile_pictures.hpp"
#include "support/picture_bytes.hpp"
#include "support/test_world.hpp"

namespace heelwell::services {
namespace {

using namespace std::chrono_literals;
using heelwell::testing::Pixel;
using heelwell::testing::PngBytes;
using heelwell::testing::SvgBytes;

// The real decoder, noting the threads it is called on.
class ThreadNotingDecoder final : public PictureDecoder {
 public:
  // Notes the calling thread, then hands the bytes to the real decoder unchanged. The interface
  // makes this const, so the mutex and the set are mutable.
  std::optional<DecodedPicture> Decode(std::string_view bytes, std::string* error) const override {
    {
      // Held just for the insert: the block ends before the real decoding, so two decodes on
      // different threads are not forced to take turns and a slow one does not hold up threads().
      std::lock_guard lock(mutex_);
      threads_.insert(std::this_thread::get_id());
    }
    return real_.Decode(bytes, error);
  }
  // Returns a copy made under the lock, so a test can walk the set while a decoding thread may
  // still be adding to it.
  std::set<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  backend::SdlPictureDecoder real_;
  mutable std::mutex mutex_;
  mutable std::set<std::thread::id> threads_;
};

// Runs the loader against a real loopback server and the curl client, with real time passing.
// Members are destroyed in reverse order of declaration, so the loader goes before the decoder,
// the client and the world whose main thread it was given; keep that order when adding one.
class HttpImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  engine::Image* NewImage(const char* name = "Holder") {
    return tw.world().CreateGameObject(name)->AddComponent<engine::Image>();
  }

  struct Done {
    int calls = 0;
    bool shown = false;
  };

  // Steps the world (real time passing for the HTTP worker) until `done` holds; at most ~10 s.
  template <class Pred>
  bool StepUntil(Pred done) {
    // 5000 frames with a 2 ms sleep each make the ten seconds. The condition is asked before each
    // step, so one that already holds costs no frame.
    for (int frame = 0; frame < 5000 && !done(); ++frame) {
      tw.Step();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  }

  // The callback keeps a reference to `done`, which therefore has to live until the load has ended
  // or been dropped. Counting the calls, rather than setting a flag, is what lets a test notice a
  // second report.
  ImageDoneCallback Record(Done& done) {
    return [&done](bool shown) {
      ++done.calls;
      done.shown = shown;
    };
  }

  // Declared first, so it is in place before the server, client and loader are built and is still
  // there while they are torn down.
  engine::LogCapture log;
  LoopbackServer server;
  heelwell::testing::TestWorld tw;
  CurlHttpClient http{tw.world().mainThread()};
  ThreadNotingDecoder decoder;
  HttpImageLoader loader{http, decoder, tw.world().mainThread()};
};

TEST_F(HttpImageLoaderTest, APictureReachesItsImage) {
  server.ServeText("/games/com.example.one_5", PngBytes(4, 3, Pixel{200, 10, 20, 255}), 200,
                   "image/png");
  engine::Image* image = NewImage();
  Done done;
  loader.Load(server.Url("/games/com.example.one_5"), image, Record(done));
  EXPECT_EQ(done.calls, 0) << "never inside Load";
  ASSERT_TRUE(StepUntil([&] { return done.calls > 0; }));
  // Extra frames after the first report give a wrongly repeated callback time to arrive before the
  // count is checked.
  tw.Step(3);
  EXPECT_EQ(done.calls, 1);
  EXPECT_TRUE(done.shown);
  ASSERT_NE(image->sprite, nullptr);
  ASSERT_NE(image->sprite->pixels(), nullptr);
  EXPECT_EQ(image->sprite->pixelSize().x, 4);
  EXPECT_EQ(image->sprite->pixelSize().y, 3);
  // The first byte of the first pixel is the 200 of the Pixel served, so the picture's own colours
  // came through, not just its size.
  EXPECT_EQ((*image->sprite->pixels())[0], 200);
  EXPECT_EQ(loader.Pending(), 0u);
  ASSERT_EQ(decoder.threads().size(), 1u);
  EXPECT_NE(*decoder.threads().begin(), std::this_thread::get_id())
      << "decoded off the main thread";
}

// One way for a download to fail. The address comes from a function because the server it points
// to is started in SetUp, after the parameter list has been built.
struct FailureCase {
  const char* name;
  // Sets the server up and returns the address to load.
  std::function<std::string(LoopbackServer&)> serve;
};

class HttpImageLoaderFailure : public HttpImageLoaderTest,
                               public ::testing::WithParamInterface<FailureCase> {};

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
  EXPECT_EQ(log.CountContaining(url.substr(0, 20), engine::LogLevel::Warning), 1)
      << "the failure is logged, once";
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, HttpImageLoaderFailure,
    ::testing::Values(
        FailureCase{"NotFound", [](LoopbackServer& s) { return s.Url("/games/missing_5"); }},
        FailureCase{"BodyOverThePictureCap",
                    [](LoopbackServer& s) {
                      // One byte over the cap, with no length announced, so the excess shows up
                      // while the body is arriving and not in the headers.
                      s.ServeBig("/games/huge_5", kPictureBodyCap + 1, /*announceLength=*/false);
                      return s.Url("/games/huge_5");
                    }},
        FailureCase{"NotAPicture",
                    [](LoopbackServer& s) {
                      s.ServeText("/games/text_5", "<html>sorry</html>", 200, "text/html");
                      return s.Url("/games/text_5");
                    }},
        FailureCase{"PngInflatingPastItsHeader",
                    [](LoopbackServer& s) {
                      s.ServeText("/games/inflating_5",
                                  heelwell::testing::InflatingPngBytes(1, 1000), 200, "image/png");
                      return s.Url("/games/inflating_5");
                    }},
        FailureCase{"SvgOverItsBudget",
                    [](LoopbackServer& s) {
                      s.ServeText("/games/segments_5",
                                  heelwell::testing::ManySegmentSvgBytes(1024, 150000), 200,
                                  "image/svg+xml");
                      return s.Url("/games/segments_5");
                    }},
        FailureCase{"PictureOverTheSizeLimit",
                    [](LoopbackServer& s) {
                      // A few bytes of SVG that ask for a picture 2048 wide: the limit met here is
                      // on the picture's dimensions, not on the body's length.
                      s.ServeText("/games/wide_5", SvgBytes(2048, 16, "#00FF00"), 200,
                                  "image/svg+xml");
                      return s.Url("/games/wide_5");
                    }},
        FailureCase{"ServerDown",
                    [](LoopbackServer& s) {
                      // A second server is started just to obtain a well-formed address and
                      // stopped before the load, so the address is one that was really served a
                      // moment ago. The fixture's own server stays up and unused.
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
  server.ServeSlow("/games/slow_5", SvgBytes(8, 8, "#000000"), 16, 20ms);
  engine::Image* image = NewImage();
  Done done;
  loader.Load(server.Url("/games/slow_5"), image, Record(done));
  // No frame runs between Load and Destroy, so the image is gone before the loader can deliver
  // anything. The callback is still owed, with shown false.
  tw.world().Destroy(&image->gameObject());
  ASSERT_TRUE(StepUntil([&] { return done.calls > 0; }));
  EXPECT_FALSE(done.shown);
}

TEST_F(HttpImageLoaderTest, CancelledOrOutlivedLoadsNeverCallBack) {
  server.ServeSlow("/games/slow_5", SvgBytes(8, 8, "#000000"), 16, 20ms);
  server.ServeText("/games/after_5", SvgBytes(8, 8, "#000000"), 200, "image/svg+xml");
  engine::Image* image = NewImage();
  Done cancelled, outlived, after;
  const ImageLoadId id = loader.Load(server.Url("/games/slow_5"), image, Record(cancelled));
  loader.Cancel(id);
  {
    // Destroyed at the closing brace with its load still under way; the client, decoder and image
    // it used live on, so a late answer would have somewhere to go.
    HttpImageLoader shortLived(http, decoder, tw.world().mainThread());
    shortLived.Load(server.Url("/games/slow_5"), image, Record(outlived));
  }
  // A later load answers only after the earlier ones are through the client's queue.
  loader.Load(server.Url("/games/after_5"), image, Record(after));
  // The later load serves as the marker: once it has answered, the two dropped ones have had their
  // turn, and their zero counts mean they were silenced, not merely slow.
  ASSERT_TRUE(StepUntil([&] { return after.calls > 0; }));
  tw.Step(5);
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(outlived.calls, 0);
  EXPECT_TRUE(after.shown);
}

// ---- on the lockstep frame clock, as headless games run

// HTTP and decoding on the clock the world's steps move: what a frame shows never depends on how
// fast the machine downloads or decodes.
class HttpImageLoaderLockstepTest : public ::testing::Test {
 protected:
  // The world passes its time to the clock as its frames advance. The lambda holds its own
  // shared_ptr to the clock, so the clock stays alive for as long as the world may call it.
  HttpImageLoaderLockstepTest() {
    tw.world().SetFrameClock([c = clock](double now) { c->AdvanceTo(now); });
  }
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  // The frame in which each load reported its end (0: not yet).
  struct Ends {
    std::vector<uint64_t> frames;
    std::vector<bool> shown;
  };
  // Makes room for the load's slot at once, so a load that has not ended reads 0 and false. The
  // callback goes through `ends` by index and keeps no reference to an element, since a later Note
  // may resize the vectors and move them.
  ImageDoneCallback Note(Ends& ends, size_t index) {
    ends.frames.resize(std::max(ends.frames.size(), index + 1));
    ends.shown.resize(ends.frames.size());
    return [this, &ends, index](bool shown) {
      ends.frames[index] = tw.world().time().frameCount;
      ends.shown[index] = shown;
    };
  }

  engine::LogCapture log;
  LoopbackServer server;
  heelwell::testing::TestWorld tw;
  // Shared by the world, the client and the loader, so that downloads and decoding are timed by
  // the same frames. It is declared before the client and the loader because their initialisers
  // use it.
  std::shared_ptr<ManualServiceClock> clock =
      std::make_shared<ManualServiceClock>(ManualServiceClock::Delivery::Lockstep);
  CurlHttpClient http{tw.world().mainThread(), CurlHttpClient::Delivery::Lockstep, clock};
  ThreadNotingDecoder decoder;
  // Held by pointer so that a test can destroy the loader while the world and the client keep
  // running.
  std::unique_ptr<HttpImageLoader> loader =
      std::make_unique<HttpImageLoader>(http, decoder, tw.world().mainThread(), clock);
};

TEST_F(HttpImageLoaderLockstepTest,
       APictureIsShownInTheFrameAfterItsDownloadWhateverItsDecodingCosts) {
  server.ServeText("/games/large_5", PngBytes(512, 512, Pixel{9, 8, 7, 255}), 200, "image/png");
  server.ServeText("/games/small_5", SvgBytes(8, 8, "#FF0000"), 200, "image/svg+xml");
  server.ServeText("/games/inflating_5", heelwell::testing::InflatingPngBytes(1, 1000), 200,
                   "image/png");
  std::vector<engine::Image*> images;
  Ends ends;
  const char* paths[] = {"/games/large_5", "/games/small_5", "/games/inflating_5"};
  // Three loads of very different cost start in the same frame: a 512x512 PNG, a tiny SVG and a
  // PNG that fails to decode. If cost mattered, they would end in different frames.
  for (size_t n = 0; n < 3; ++n) {
    images.push_back(tw.world().CreateGameObject("Holder")->AddComponent<engine::Image>());
    loader->Load(server.Url(paths[n]), images.back(), Note(ends, n));
  }
  tw.Step();  // frame 1: the downloads arrive; the frame waited for them
  EXPECT_EQ(ends.frames, (std::vector<uint64_t>{0, 0, 0}));
  EXPECT_EQ(images[0]->sprite, nullptr);
  tw.Step();  // frame 2: decoded while its clock moved, shown before it goes on
  EXPECT_EQ(ends.frames, (std::vector<uint64_t>{2, 2, 2}));
  // The broken picture reports in frame 2 as well, so a failure keeps the same timing as a
  // success.
  EXPECT_EQ(ends.shown, (std::vector<bool>{true, true, false}));
  ASSERT_NE(images[0]->sprite, nullptr);
  EXPECT_EQ(images[0]->sprite->pixelSize().x, 512);
  EXPECT_EQ(log.CountContaining("inflates past", engine::LogLevel::Warning), 1);
  for (std::thread::id thread : decoder.threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

// A load cancelled, or a loader destroyed, while its picture waits to be decoded: no callback,
// and the image stays as it was.
TEST_F(HttpImageLoaderLockstepTest, CancelledOrDestroyedWhileDecodingNeverCallsBack) {
  server.ServeText("/games/a_5", SvgBytes(8, 8, "#00FF00"), 200, "image/svg+xml");
  engine::Image* image = tw.world().CreateGameObject("Holder")->AddComponent<engine::Image>();
  Ends ends;
  const ImageLoadId cancelled = loader->Load(server.Url("/games/a_5"), image, Note(ends, 0));
  loader->Load(server.Url("/games/a_5"), image, Note(ends, 1));
  tw.Step();  // both downloads are in; their decoding is due next frame
  loader->Cancel(cancelled);
  // Cancel takes effect at once, without a frame in between: of the two loads, one is left.
  EXPECT_EQ(loader->Pending(), 1u);
  {
    // This load starts after frame 1, so its download arrives in frame 2 and its decoding would be
    // due in frame 3. The loader is destroyed in between, while load 1 still ends in frame 2 as
    // usual.
    HttpImageLoader shortLived(http, decoder, tw.world().mainThread(), clock);
    shortLived.Load(server.Url("/games/a_5"), image, Note(ends, 2));
    tw.Step();
    EXPECT_EQ(ends.frames[1], 2u);
  }
  // Runs past frame 3, where the destroyed loader's picture would have been shown; its slot stays
  // 0, like that of the cancelled load.
  tw.Step(3);
  EXPECT_EQ(ends.frames, (std::vector<uint64_t>{0, 2, 0}));
  // The world steps once more with the loader gone, and the clock they shared still moves.
  loader.reset();
  tw.Step();
}

}  // namespace
}  // namespace heelwell::services
