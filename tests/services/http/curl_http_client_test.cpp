// The real HTTP client against the loopback server: what counts as a success and what fails.
#include "services/http/curl_http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/main_thread_queue.hpp"
#include "engine/util/log.hpp"
#include "services/http/loopback_server.hpp"
#include "support/test_certificate.hpp"

namespace heelwell::services {
namespace {

using namespace std::chrono_literals;

// Joins a real client to a loopback server and a main-thread queue that the test drives by hand.
// Answers reach a callback only while the queue runs, so a test has to pump it, usually through
// Fetch.
class CurlHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  // Runs the main-thread queue until the request answers; fails the test after 10 s.
  HttpResult Fetch(const std::string& url, HttpOptions options) {
    std::optional<HttpResult> answer;
    // Get returns before the answer is there. The callback runs inside RunAll on this same thread,
    // so the optional needs no lock.
    client.Get(url, options, [&](HttpResult result) { answer = std::move(result); });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!answer && std::chrono::steady_clock::now() < deadline) {
      queue.RunAll();
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(answer.has_value()) << "no answer for " << url;
    // After a timeout the caller gets an empty result, so its own checks go on and fail instead of
    // reading an empty optional.
    return answer.value_or(HttpResult{});
  }

  static HttpOptions Capped(size_t cap) {
    HttpOptions options;
    options.maxBodyBytes = cap;
    return options;
  }

  // The order of these members matters. They are destroyed from last to first, so the client goes
  // while the queue and the server it uses still exist, and the log captures until the end.
  engine::LogCapture log;
  engine::MainThreadQueue queue;
  LoopbackServer server;
  CurlHttpClient client{queue};
};

TEST_F(CurlHttpClientTest, SuccessCarriesStatusAndBody) {
  server.ServeText("/settings.txt", " 30\n");
  HttpResult result = Fetch(server.Url("/settings.txt"), Capped(kSettingsTextBodyCap));
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.status, 200);
  // The body arrives untouched, with its blank and line break; trimming is left to whoever reads
  // the setting.
  EXPECT_EQ(result.body, " 30\n");
  EXPECT_TRUE(result.error.empty());
}

// The cap is inclusive. The length is not announced, so the client has to count the bytes as they
// arrive and must not stop at the last allowed one.
TEST_F(CurlHttpClientTest, BodyExactlyAtTheCapIsAccepted) {
  server.ServeBig("/exact", kSettingsTextBodyCap, /*announceLength=*/false);
  HttpResult result = Fetch(server.Url("/exact"), Capped(kSettingsTextBodyCap));
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.body.size(), kSettingsTextBodyCap);
}

// A status of 0 means that the status is not checked, for failures that do not depend on the
// server's status line.
struct FailureCase {
  const char* name;
  const char* path;
  const char* errorFragment;
  long status;
};

class CurlHttpClientFailureTest : public CurlHttpClientTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CurlHttpClientFailureTest, FailsLogsAndDropsTheBody) {
  // All paths are set up for each case, and the parameter picks the one to fetch. A path that is
  // not listed here, such as /nothing-here, gets the server's own 404.
  server.ServeText("/missing", "not here", 404);
  server.ServeText("/broken", "oops", 500);
  server.ServeText("/moved-forever", "", 304);
  // One byte over the cap is the smallest body that must fail. It is sent once with its length
  // announced and once without, since the client can refuse the first early but has to count the
  // second.
  server.ServeBig("/big-announced", kCatalogueBodyCap + 1, /*announceLength=*/true);
  server.ServeBig("/big-chunked", kCatalogueBodyCap + 1, /*announceLength=*/false);
  server.ServeBig("/huge-chunked", 64 * kPictureBodyCap, /*announceLength=*/false);
  // Fifty pieces of one byte at 50 ms take about 2.5 s, well past the 300 ms allowed below,
  // although data keeps flowing. So it is the total time that ends this request, not a silent
  // connection.
  server.ServeSlow("/slow", std::string(50, 'x'), 1, 50ms);

  const FailureCase& c = GetParam();
  HttpOptions options = Capped(kCatalogueBodyCap);
  options.totalTimeout = 300ms;
  HttpResult result = Fetch(server.Url(c.path), options);
  EXPECT_FALSE(result.ok);
  // The body is dropped even when the server sent one, such as "oops" with the 500, so a caller
  // cannot mistake an error page for content.
  EXPECT_TRUE(result.body.empty());
  EXPECT_NE(result.error.find(c.errorFragment), std::string::npos) << result.error;
  if (c.status != 0) {
    EXPECT_EQ(result.status, c.status);
  }
  EXPECT_EQ(log.CountContaining(std::string("GET ") + server.Url(c.path) + " failed",
                                engine::LogLevel::Warning),
            1);
}

// "imed out" leaves off its first letter to match the message with either a capital or a small t.
// A 304 is no error in HTTP, but it carries no body to use, and only 2xx counts as success.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurlHttpClientFailureTest,
    ::testing::Values(FailureCase{"NotFound", "/missing", "status 404", 404},
                      FailureCase{"ServerError", "/broken", "status 500", 500},
                      FailureCase{"NotModifiedIsNot2xx", "/moved-forever", "status 304", 304},
                      FailureCase{"UnknownPath", "/nothing-here", "status 404", 404},
                      FailureCase{"AnnouncedBodyOverCap", "/big-announced", "over its cap", 0},
                      FailureCase{"ChunkedBodyOverCap", "/big-chunked", "over its cap", 0},
                      FailureCase{"EndlessBodyStopsAtCap", "/huge-chunked", "over its cap", 0},
                      FailureCase{"SlowBodyPastTotalTimeout", "/slow", "imed out", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurlHttpClientTest, ServerThatIsDownFails) {
  // Starting and then stopping a server yields a port on which nothing listens any more, without
  // guessing a number.
  LoopbackServer down;
  ASSERT_TRUE(down.Start());
  std::string url = down.Url("/settings.txt");
  down.Stop();
  HttpResult result = Fetch(url, Capped(kSettingsTextBodyCap));
  EXPECT_FALSE(result.ok);
  // No response was received, so there is no status to report and the reason is found in the error
  // text alone.
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.error.empty());
}

TEST_F(CurlHttpClientTest, FollowsThreeRedirectsButNotFour) {
  server.ServeText("/target", "arrived");
  // Each hop points to the one below it and /hop1 to the target, so the number in a path is the
  // number of redirects it costs: /hop3 goes through /hop2 and /hop1 to /target, which makes
  // three.
  for (int hop = 1; hop <= 4; ++hop) {
    std::string next = hop == 1 ? "/target" : engine::Str("/hop", hop - 1);
    server.ServeRedirect(engine::Str("/hop", hop), next);
  }
  HttpResult three = Fetch(server.Url("/hop3"), Capped(kSettingsTextBodyCap));
  EXPECT_TRUE(three.ok) << three.error;
  EXPECT_EQ(three.body, "arrived");

  HttpResult four = Fetch(server.Url("/hop4"), Capped(kSettingsTextBodyCap));
  EXPECT_FALSE(four.ok);
  EXPECT_TRUE(four.body.empty());
  EXPECT_NE(four.error.find("more than 3 redirects"), std::string::npos) << four.error;
  // The one request comes from the fetch of /hop3; the fetch of /hop4 has to stop at /hop1.
  EXPECT_EQ(server.RequestCount("/target"), 1) << "the fourth redirect must not be followed";
  EXPECT_EQ(log.CountContaining("", engine::LogLevel::Warning), 1);
}

TEST_F(CurlHttpClientTest, RedirectToAnotherSchemeFailsInOneLine) {
  server.ServeRedirect("/to-ftp", engine::Str("ftp://127.0.0.1:", server.Port(), "/target"));
  server.ServeRedirect("/to-file", "file:///etc/hostname");
  for (const char* path : {"/to-ftp", "/to-file"}) {
    // The count below is per path, so the lines of the previous round have to go.
    log.Clear();
    HttpResult result = Fetch(server.Url(path), Capped(kSettingsTextBodyCap));
    EXPECT_FALSE(result.ok) << path;
    EXPECT_TRUE(result.body.empty()) << path;
    // The first request did reach the server, so the result keeps the status of the redirect. An
    // address refused from the start has 0 instead.
    EXPECT_EQ(result.status, 302) << path;
    EXPECT_NE(result.error.find("which is not fetched"), std::string::npos) << result.error;
    EXPECT_EQ(log.CountContaining("", engine::LogLevel::Warning), 1) << path;
  }
}

TEST_F(CurlHttpClientTest, RefusesOtherSchemesWithoutAnyRequest) {
  // The target exists, so a request that slipped through would be answered and counted by the
  // server.
  server.ServeText("/target", "secret");
  const std::string port = std::to_string(server.Port());
  // The addresses cover other schemes, a missing scheme, an empty text, a blank, and a line break
  // that would add a header to the request. All must be refused before anything is sent.
  for (const std::string& url : std::vector<std::string>{
           "file:///etc/hostname", "ftp://127.0.0.1:" + port + "/target",
           "gopher://127.0.0.1:" + port + "/target", "dict://127.0.0.1:" + port + "/",
           "127.0.0.1:" + port + "/target", std::string(), "http://127.0.0.1:" + port + "/tar get",
           "http://127.0.0.1:" + port + "/target\r\nX: y",
           // Passes the check of the address, but libcurl's own parser reads no host in it.
           "http://a%20b:" + port + "/target"}) {
    HttpResult result = Fetch(url, Capped(kSettingsTextBodyCap));
    EXPECT_FALSE(result.ok) << url;
    EXPECT_EQ(result.status, 0) << url;
    EXPECT_NE(result.error.find("refused"), std::string::npos) << url << ": " << result.error;
  }
  EXPECT_EQ(server.RequestCount(), 0);
  EXPECT_EQ(log.CountContaining("\r\n"), 0) << "an address must not break a log line";
}

TEST_F(CurlHttpClientTest, SchemeIsComparedWithoutCase) {
  server.ServeText("/target", "ok");
  HttpResult result = Fetch(engine::Str("HTTP://127.0.0.1:", server.Port(), "/target"), Capped(16));
  EXPECT_TRUE(result.ok) << result.error;
}

TEST_F(CurlHttpClientTest, CallbackRunsOnlyInsideRunAllOnTheMainThread) {
  server.ServeText("/target", "ok");
  std::optional<std::thread::id> ranOn;
  client.Get(server.Url("/target"), Capped(16),
             [&](HttpResult) { ranOn = std::this_thread::get_id(); });
  // A refused address needs no network, but its answer must be queued as well. Calling back from
  // inside Get would surprise a caller that has not yet stored the request id.
  client.Get("file:///etc/hostname", Capped(16), [&](HttpResult) {});
  // Wait until both answers are queued, without running the queue.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  // Only the count is polled here. Running the queue would hide a callback that was called from
  // somewhere else.
  while (queue.Pending() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(queue.Pending(), 2u);
  EXPECT_FALSE(ranOn.has_value()) << "the callback ran outside the main-thread queue";
  queue.RunAll();
  ASSERT_TRUE(ranOn.has_value());
  EXPECT_EQ(*ranOn, std::this_thread::get_id());
}

TEST_F(CurlHttpClientTest, CancelledRequestNeverCallsBack) {
  // Three pieces of one byte at 100 ms keep this request busy for about 300 ms, so it is still
  // unfinished when it is cancelled.
  server.ServeSlow("/slow", "abc", 1, 100ms);
  server.ServeText("/quick", "ok");
  bool slowCalled = false;
  bool quickCalled = false;
  HttpRequestId slow =
      client.Get(server.Url("/slow"), Capped(16), [&](HttpResult) { slowCalled = true; });
  HttpRequestId quick =
      client.Get(server.Url("/quick"), Capped(16), [&](HttpResult) { quickCalled = true; });
  EXPECT_NE(slow, quick);
  client.Cancel(slow);
  // The queue is served in order, so the quick answer arriving means the slow one is over.
  HttpResult last = Fetch(server.Url("/quick"), Capped(16));
  EXPECT_TRUE(last.ok);
  // Runs anything still queued, so a late answer to the cancelled request would show up in the
  // check below.
  queue.RunAll();
  EXPECT_FALSE(slowCalled);
  EXPECT_TRUE(quickCalled);
}

// ---- https: a second loopback server that speaks TLS, with a certificate made for this run

class CurlHttpClientTlsTest : public CurlHttpClientTest {
 protected:
  // Members are initialised in the order of their declaration: the folder, the certificate made in
  // it, then the server and the client that are given its files. The process id in the folder name
  // keeps test processes running at the same time apart.
  CurlHttpClientTlsTest()
      : folder_(std::filesystem::temp_directory_path() / engine::Str("heelwell-tls-", getpid())),
        certificate_(MakeCertificate(folder_)),
        https(std::filesystem::path(),
              LoopbackTls{certificate_.certificateFile, certificate_.keyFile}),
        trusting{queue, CurlHttpClient::Delivery::Posted, nullptr,
                 certificate_.certificateFile.string()} {}
  ~CurlHttpClientTlsTest() override {
    // The server is stopped before its certificate and key are deleted.
    https.Stop();
    std::filesystem::remove_all(folder_);
  }
  // The plain server of the base class is started too, because the redirect tests cross between
  // http and https in both directions.
  void SetUp() override {
    CurlHttpClientTest::SetUp();
    ASSERT_TRUE(https.Start());
  }

  // Works like Fetch, but through the client that was given the loopback certificate as its
  // authority. The inherited client does not know that certificate.
  HttpResult FetchTrusting(const std::string& url) {
    std::optional<HttpResult> answer;
    trusting.Get(url, Capped(kSettingsTextBodyCap), [&](HttpResult r) { answer = std::move(r); });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!answer && std::chrono::steady_clock::now() < deadline) {
      queue.RunAll();
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(answer.has_value()) << "no answer for " << url;
    return answer.value_or(HttpResult{});
  }

 private:
  // Static because it runs while the fixture is still being constructed. Removing the folder first
  // clears what an earlier process with the same id may have left. It uses EXPECT, since ASSERT
  // cannot be used in a function that returns a value.
  static testing::TestCertificate MakeCertificate(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string error;
    testing::TestCertificate made = testing::MakeLoopbackCertificate(folder, &error);
    EXPECT_TRUE(error.empty()) << error;
    return made;
  }
  // These two have to stay above https and trusting, whose initialisers read the certificate's
  // paths.
  std::filesystem::path folder_;
  testing::TestCertificate certificate_;

 protected:
  LoopbackServer https;
  CurlHttpClient trusting;
};

TEST_F(CurlHttpClientTlsTest, HttpsRedirectsToHttpsAndHttpMayMoveUpToHttps) {
  https.ServeText("/target", "arrived");
  https.ServeRedirect("/hop", https.Url("/target"));
  // From here the chain is http to https /hop to https /target: two redirects, within the limit of
  // three.
  server.ServeRedirect("/upgrade", https.Url("/hop"));
  for (const std::string& url : {https.Url("/target"), https.Url("/hop"), server.Url("/upgrade")}) {
    HttpResult result = FetchTrusting(url);
    EXPECT_TRUE(result.ok) << url << ": " << result.error;
    EXPECT_EQ(result.body, "arrived") << url;
  }
  EXPECT_EQ(log.CountContaining("", engine::LogLevel::Warning), 0);
}

TEST_F(CurlHttpClientTlsTest, ARedirectFromHttpsToHttpFailsInOneLineAndIsNotAsked) {
  server.ServeText("/target", "in the clear");
  https.ServeRedirect("/down", server.Url("/target"));
  https.ServeRedirect("/down-later", https.Url("/down"));  // the second hop drops the encryption
  // Starts on http, so comparing only the first and last address would see no loss. The rule has
  // to hold for each single step, and the one from https to http fails.
  server.ServeRedirect("/up-then-down", https.Url("/down"));
  for (const char* path : {"/down", "/down-later", "/up-then-down"}) {
    log.Clear();
    const std::string url =
        std::string(path) == "/up-then-down" ? server.Url(path) : https.Url(path);
    HttpResult result = FetchTrusting(url);
    EXPECT_FALSE(result.ok) << path;
    EXPECT_TRUE(result.body.empty()) << path;
    EXPECT_NE(result.error.find("from https to http"), std::string::npos) << result.error;
    EXPECT_EQ(log.CountContaining("", engine::LogLevel::Warning), 1) << path;
  }
  // Failing is not enough: the plain server must not have been asked, or the request would already
  // have gone out unencrypted.
  EXPECT_EQ(server.RequestCount("/target"), 0);
}

// The system's authorities do not know the loopback certificate: without trusting it, it fails.
TEST_F(CurlHttpClientTlsTest, AnUnknownCertificateFails) {
  https.ServeText("/target", "arrived");
  // Uses Fetch on purpose, since its client relies on the system's authorities.
  HttpResult result = Fetch(https.Url("/target"), Capped(kSettingsTextBodyCap));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(log.CountContaining("", engine::LogLevel::Warning), 1);
}

// A libcurl that is not there, or a library that is not libcurl: every request fails as any
// failed request does, the reason is one error line however many ask, and the game goes on.
TEST(CurlHttpClientWithoutLibraryTest, EveryRequestFailsWithOneErrorLine) {
  struct Case {
    const char* library;
    const char* reason;
  };
  // The first library cannot be loaded at all. The second is zlib, which loads but lacks the
  // functions of libcurl, so the client has to check each symbol it needs before calling it.
  for (const Case& c : {Case{"libheelwell-absent-curl.so.4", "could not be opened"},
                        Case{"libz.so.1", "has no curl_global_init"}}) {
    LoopbackServer server;
    ASSERT_TRUE(server.Start());
    server.ServeText("/target", "ok");
    engine::LogCapture log;
    engine::MainThreadQueue queue;
    CurlHttpClient client(queue, CurlHttpClient::Delivery::Posted, nullptr, {}, c.library);
    std::vector<HttpResult> answers;
    HttpOptions options;
    options.maxBodyBytes = 16;
    // Two requests are the least that can show a repeated error line: both must fail, yet the log
    // below may name the library once.
    for (int i = 0; i < 2; ++i)
      client.Get(server.Url("/target"), options,
                 [&](HttpResult result) { answers.push_back(std::move(result)); });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (answers.size() < 2 && std::chrono::steady_clock::now() < deadline) {
      queue.RunAll();
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(answers.size(), 2u) << c.library;
    for (const HttpResult& answer : answers) {
      EXPECT_FALSE(answer.ok) << c.library;
      EXPECT_EQ(answer.status, 0) << c.library;
      EXPECT_NE(answer.error.find("HTTP is unavailable"), std::string::npos) << answer.error;
      EXPECT_NE(answer.error.find(c.reason), std::string::npos) << answer.error;
    }
    EXPECT_EQ(log.CountContaining(c.library, engine::LogLevel::Error), 1) << c.library;
    // The server runs and would have answered, so a count of 0 shows that the failure came before
    // any connection.
    EXPECT_EQ(server.RequestCount(), 0) << c.library;
  }
}

TEST(CurlHttpClientShutdownTest, DestroyingAbortsPendingRequestsWithoutCallbacks) {
  LoopbackServer server;
  ASSERT_TRUE(server.Start());
  // One hundred pieces keep the first request busy for the whole test unless it is aborted.
  server.ServeSlow("/slow", std::string(100, 'x'), 1, 100ms);
  engine::MainThreadQueue queue;
  int callbacks = 0;
  auto began = std::chrono::steady_clock::now();
  {
    // The inner block destroys the client while the queue and the server are still alive, so the
    // checks after it see what the destructor left behind.
    CurlHttpClient client(queue);
    HttpOptions options;
    options.maxBodyBytes = 1024;
    // The client works on one request at a time, so the first occupies it while the other two
    // wait. The loop below it holds the block open until the first has reached the server, so one
    // request is running and two are queued when the client goes.
    for (int i = 0; i < 3; ++i)
      client.Get(server.Url("/slow"), options, [&](HttpResult) { ++callbacks; });
    while (server.RequestCount("/slow") == 0) std::this_thread::sleep_for(1ms);
  }
  // Runs whatever the destroyed client may have posted; an answer left in the queue would raise
  // the count here.
  queue.RunAll();
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(server.RequestCount("/slow"), 1) << "queued requests must be dropped, not started";
  // 100 pieces at 100 ms would take 10 s; the abort must cut that short.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 8s);
}

}  // namespace
}  // namespace heelwell::services
