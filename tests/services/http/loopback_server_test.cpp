// The loopback server serves its folder and nothing outside it.
#include "services/http/loopback_server.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "engine/util/log.hpp"

namespace heelwell::services {
namespace {

namespace fs = std::filesystem;

// A status of 0 means that no HTTP answer came back, which the stopped-server check relies on.
struct RawAnswer {
  long status = 0;
  std::string body;
  std::string contentType;
};

// libcurl treats a return value other than size * count as a write error and aborts the transfer.
size_t Append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Sends the path exactly as written (no dot-segment clean-up), as a hostile client would.
RawAnswer RawGet(const std::string& url) {
  RawAnswer answer;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Without this option libcurl would shorten /../secret.txt to /secret.txt before sending, and
  // the refusal test would never show the server any dots.
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
  // A 404 still counts as CURLE_OK because CURLOPT_FAILONERROR is not set, so error statuses reach
  // the caller.
  if (curl_easy_perform(easy) == CURLE_OK) {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    // The string belongs to the curl handle, so it is copied before the cleanup; it stays null
    // when the answer has no Content-Type.
    char* type = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    if (type) answer.contentType = type;
  }
  curl_easy_cleanup(easy);
  return answer;
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // server can read it.
  std::ofstream(path, std::ios::binary) << text;
}

class LoopbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir =
        fs::temp_directory_path() / ("heelwell_loopback_" + std::to_string(std::random_device{}()));
    WriteFile(dir / "site" / "settings.txt", "30");
    WriteFile(dir / "site" / "images" / "com.example.game_5", "picture bytes");
    WriteFile(dir / "site" / "logo.svg", "<svg/>");
    WriteFile(dir / "secret.txt", "outside");
    // The link's own path lies inside the site folder and only its target is outside, so a check
    // on the path text alone would let it through.
    fs::create_symlink(dir / "secret.txt", dir / "site" / "link.txt");
    server = std::make_unique<LoopbackServer>(dir / "site");
    ASSERT_TRUE(server->Start());
  }
  void TearDown() override {
    // The server goes before the folder it serves is deleted.
    server.reset();
    fs::remove_all(dir);
  }

  fs::path dir;
  // Held by pointer because the folder must exist and be filled before the server is built on it.
  std::unique_ptr<LoopbackServer> server;
};

TEST_F(LoopbackServerTest, ServesFilesOfItsFolder) {
  struct Case {
    const char* path;
    const char* body;
    const char* type;
  };
  for (const Case& c :
       {Case{"/settings.txt", "30", "text/plain"},
        Case{"/images/com.example.game_5", "picture bytes", "application/octet-stream"},
        Case{"/logo.svg", "<svg/>", "image/svg+xml"}}) {
    RawAnswer answer = RawGet(server->Url(c.path));
    EXPECT_EQ(answer.status, 200) << c.path;
    EXPECT_EQ(answer.body, c.body) << c.path;
    // rfind with position 0 is a prefix test, so a type followed by "; charset=utf-8" also passes.
    EXPECT_EQ(answer.contentType.rfind(c.type, 0), 0u) << c.path << ": " << answer.contentType;
  }
}

TEST_F(LoopbackServerTest, RefusesEverythingOutsideItsFolder) {
  // Covers plain and percent-encoded dot segments in both letter cases, the link, folders and a
  // missing file. For example, /images/%2E%2E/%2E%2E/secret.txt decodes to two steps up from
  // images, which is where secret.txt lies.
  for (const char* path :
       {"/../secret.txt", "/images/../../secret.txt", "/%2e%2e/secret.txt",
        "/images/%2E%2E/%2E%2E/secret.txt", "/link.txt", "/images", "/", "/nothing"}) {
    RawAnswer answer = RawGet(server->Url(path));
    EXPECT_EQ(answer.status, 404) << path;
    EXPECT_EQ(answer.body.find("outside"), std::string::npos) << path;
  }
}

TEST_F(LoopbackServerTest, ScriptedRoutesComeBeforeFilesAndCountRequests) {
  // The folder holds a real settings.txt with "30", so reading "not a number" proves that the
  // scripted route wins.
  server->ServeText("/settings.txt", "not a number", 200);
  server->ServeRedirect("/old", "/settings.txt", 301);
  // The query must be ignored both when the route is matched and when the request is counted under
  // /settings.txt.
  EXPECT_EQ(RawGet(server->Url("/settings.txt?x=1")).body, "not a number");
  RawAnswer redirect = RawGet(server->Url("/old"));
  // RawGet does not follow redirects, so the 301 itself is seen and /settings.txt is not fetched
  // again; the total below is therefore 1 + 1 = 2.
  EXPECT_EQ(redirect.status, 301);
  EXPECT_EQ(server->RequestCount("/settings.txt"), 1);
  EXPECT_EQ(server->RequestCount("/old"), 1);
  EXPECT_EQ(server->RequestCount(), 2);
}

TEST(LoopbackServerLifeTest, ListensOnLoopbackOnlyAndStopsTwiceSafely) {
  LoopbackServer server;
  EXPECT_FALSE(server.Running());
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(server.Running());
  EXPECT_GT(server.Port(), 0);
  EXPECT_EQ(server.Url("/a").rfind("http://127.0.0.1:", 0), 0u);
  server.Stop();
  // A second Stop must be harmless, since callers may stop a server that is already down.
  server.Stop();
  EXPECT_FALSE(server.Running());
  EXPECT_EQ(RawGet(server.Url("/a")).status, 0) << "a stopped server must not answer";
}

// Listening takes the port at once and loads nothing; a request made before Serve waits at the
// port and is answered once the server serves. A server that only listened stops at once and
// leaves no port open.
TEST(LoopbackServerLifeTest, ARequestBeforeServeWaitsAtThePortUntilTheServerServes) {
  LoopbackServer server;
  server.ServeText("/a", "after serve");
  ASSERT_TRUE(server.Listen());
  EXPECT_TRUE(server.Running());
  EXPECT_GT(server.Port(), 0);
  std::optional<RawAnswer> answer;
  std::thread asker([&] { answer = RawGet(server.Url("/a")); });
  server.Serve();
  asker.join();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "after serve");

  LoopbackServer never;
  ASSERT_TRUE(never.Listen());
  const std::string url = never.Url("/a");
  never.Stop();
  never.Serve();  // too late: a stopped server stays stopped
  EXPECT_FALSE(never.Running());
  EXPECT_EQ(RawGet(url).status, 0) << "a stopped server must not answer";
}

// A module that is not there, or a library that is not the module: the server's port closes, so
// a request fails at once instead of waiting, and the reason is one error line.
TEST(LoopbackServerLifeTest, WithoutItsModuleEveryRequestFailsWithOneErrorLine) {
  struct Case {
    const char* module;
    const char* reason;
  };
  for (const Case& c : {Case{"/nonexistent/heelwell-loopback.so", "could not be opened"},
                        Case{"libz.so.1", "has no heelwell_make_loopback_listener"}}) {
    engine::LogCapture log;
    LoopbackServer server({}, std::nullopt, c.module);
    server.ServeText("/a", "never sent");
    ASSERT_TRUE(server.Start()) << c.module;
    EXPECT_EQ(RawGet(server.Url("/a")).status, 0) << c.module;
    server.Stop();
    EXPECT_FALSE(server.Running());
    EXPECT_EQ(server.RequestCount(), 0) << c.module;
    EXPECT_EQ(log.CountContaining(c.reason, engine::LogLevel::Error), 1) << c.module;
    EXPECT_EQ(log.CountContaining("", engine::LogLevel::Error), 1) << c.module;
  }
}

}  // namespace
}  // namespace heelwell::services
