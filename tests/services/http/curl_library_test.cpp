// libcurl opened by name when it is first needed: once per process, and a clear refusal when the
// library is not there or is not libcurl.
#include "services/http/desktop/curl_library.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/util/log.hpp"
#include "services/http/curl_http_client.hpp"

namespace heelwell::services {
namespace {

TEST(CurlLibraryTest, TheGamesLibraryOpensOnceWithEveryFunction) {
  engine::LogCapture log;
  std::string error;
  const CurlLibrary* first = CurlLibrary::Open(CurlHttpClient::kCurlLibrary, &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(CurlLibrary::Open(CurlHttpClient::kCurlLibrary, &error), first);
  EXPECT_NE(first->easyPerform, nullptr);
  EXPECT_NE(first->urlGet, nullptr);
  EXPECT_STREQ(first->easyStrerror(CURLE_OK), "No error");
  EXPECT_EQ(log.CountContaining("", engine::LogLevel::Warning), 0);
}

TEST(CurlLibraryTest, AMissingLibraryOrFunctionIsOneErrorLineAndNoFurtherTry) {
  struct Case {
    const char* library;
    const char* reason;
  };
  for (const Case& c : {Case{"libheelwell-absent-library.so.4", "could not be opened"},
                        Case{"libc.so.6", "has no curl_global_init"}}) {
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
      std::string error;
      EXPECT_EQ(CurlLibrary::Open(c.library, &error), nullptr) << c.library;
      EXPECT_NE(error.find(c.library), std::string::npos) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(log.CountContaining(c.library, engine::LogLevel::Error), 1) << c.library;
    EXPECT_EQ(log.CountContaining("\n"), 0);
  }
}

}  // namespace
}  // namespace heelwell::services
