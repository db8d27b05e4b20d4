// The scripted HTTP client keeps the real client's promises that game tests rely on.
#include "services/http/fake_http_client.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace heelwell::services {
namespace {

// Requests are all issued before the queue runs, so one pass shows both halves of the promise: no
// callback inside Get, and an answer for each request after RunAll.
TEST(FakeHttpClientTest, AnswersLikeTheRealClient) {
  engine::MainThreadQueue queue;
  FakeHttpClient http(queue);
  http.Respond("http://cp.test/settings.txt", "30");
  // This row fails on size alone, and only while kSettingsTextBodyCap stays below 2000.
  http.Respond("http://cp.test/catalogue.txt", std::string(2000, 'x'));
  http.Respond("http://cp.test/gone", "", 410);

  struct Case {
    std::string url;
    size_t cap;
    bool ok;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"http://cp.test/settings.txt", kSettingsTextBodyCap, true, "30"},
      {"http://cp.test/catalogue.txt", kSettingsTextBodyCap, false, ""},  // over its cap
      {"http://cp.test/gone", kSettingsTextBodyCap, false, ""},
      {"http://cp.test/unscripted", kSettingsTextBodyCap, false, ""},
      {"file:///cp.test/settings.txt", kSettingsTextBodyCap, false, ""},
  };
  // An empty optional means "not answered yet", which a failed HttpResult could not express.
  std::vector<std::optional<HttpResult>> answers(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    HttpOptions options;
    options.maxBodyBytes = cases[i].cap;
    http.Get(cases[i].url, options,
             [&answers, i](HttpResult result) { answers[i] = std::move(result); });
  }
  for (const auto& answer : answers) EXPECT_FALSE(answer.has_value()) << "answered inside Get";
  queue.RunAll();
  for (size_t i = 0; i < cases.size(); ++i) {
    // Stops here if an answer is missing, because the next lines dereference the optional.
    ASSERT_TRUE(answers[i].has_value()) << cases[i].url;
    EXPECT_EQ(answers[i]->ok, cases[i].ok) << cases[i].url;
    EXPECT_EQ(answers[i]->body, cases[i].body) << cases[i].url;
  }
  // Refused requests are recorded too, including the unscripted and file: addresses.
  EXPECT_EQ(http.RequestedUrls().size(), cases.size());
}

TEST(FakeHttpClientTest, HeldAnswersWaitAndCancelledOnesNeverCome) {
  engine::MainThreadQueue queue;
  FakeHttpClient http(queue);
  http.Respond("http://cp.test/a", "a");
  http.SetHold(true);
  int answered = 0;
  HttpOptions options;
  options.maxBodyBytes = 16;
  http.Get("http://cp.test/a", options, [&](HttpResult) { ++answered; });
  // Adds 100 so the final count names the culprit: 1 is the kept request alone, 101 is both, 100
  // is only the cancelled one.
  HttpRequestId cancelled =
      http.Get("http://cp.test/a", options, [&](HttpResult) { answered += 100; });
  // Running the queue during the hold shows that the answers are really held back, not just
  // waiting for a run.
  queue.RunAll();
  EXPECT_EQ(answered, 0);
  http.Cancel(cancelled);
  http.ReleaseHeld();
  queue.RunAll();
  EXPECT_EQ(answered, 1);
}

}  // namespace
}  // namespace heelwell::services
