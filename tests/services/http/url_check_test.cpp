// Which addresses from outside pass the check before anything acts on them, and why others fail.
#include "services/http/url_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace heelwell::services {
namespace {

TEST(UrlCheckTest, AcceptsAddressesWithAHostAndRefusesTheRestWithAReason) {
  struct Case {
    const char* url;
    const char* reason;  // empty: accepted
  };
  const Case cases[] = {
      {"http://example.com/a?b#c", ""},
      {"HTTPS://Example.COM", ""},
      {"http://127.0.0.1:8080/x", ""},
      {"http://[::1]:80/x", ""},
      {"http://user:secret@host/x", ""},
      {"http://host:65535/", ""},
      {"http://host:000080/", ""},
      {"", "empty address"},
      {"example.com/x", "no scheme"},
      {"ftp://example.com/x", "scheme \"ftp\" is not allowed"},
      {"http:example.com", "no \"//\""},
      {"http:///x", "no host"},
      {"http://", "no host"},
      {"http://user@/x", "no host"},
      {"http://exa mple.com/", "a space"},
      {"http://example.com/\r\nX: y", "control character"},
      {"http://ex\xC3\xA4mple.com/", "non-ASCII"},
      {"http://host:99999/", "port over 65535"},
      {"http://host:1000000000000000000000/", "port over 65535"},
      {"http://host:8o/", "malformed"},
      {"http://[zz]/", "malformed"},
      {"http://[::1/", "malformed"},
      {"http://a!b/", "malformed"},
  };
  for (const Case& c : cases) {
    const std::string refusal = CheckUrl(c.url, {"http", "https"});
    if (c.reason[0] == '\0') {
      EXPECT_EQ(refusal, "") << c.url;
    } else {
      EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.url << ": " << refusal;
    }
  }
}

}  // namespace
}  // namespace heelwell::services
