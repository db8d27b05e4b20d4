#pragma once
// The platform around the game: which platform it runs as, its identifier, opening an address,
// quitting.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace heelwell::services {

// The game targets Android; the desktop build runs as Android unless told otherwise.
enum class Platform { Android, IOS, Desktop };
const char* PlatformName(Platform platform);
// "android", "ios" or "desktop".
std::optional<Platform> ParsePlatform(std::string_view text);

// Empty when `url` may be opened on `platform`: http and https everywhere, and the iOS store's
// own "itms-apps" links on iOS; otherwise the reason it is refused.
std::string CheckOpenableUrl(std::string_view url, Platform platform);

class AppService {
 public:
  virtual ~AppService() = default;

  virtual Platform RunningPlatform() const = 0;
  // The game's package identifier on the store.
  virtual std::string ApplicationIdentifier() const = 0;
  // Opens `url` outside the game when CheckOpenableUrl allows it and returns true; false (with a
  // logged reason) when it refuses it or cannot hand it over to anything that opens it.
  virtual bool OpenUrl(std::string_view url) = 0;
  // Addresses that OpenUrl handed over but that could not be opened after all (the desktop's
  // opener ended in failure, e.g. there is no browser), each once, oldest first; never waits.
  virtual std::vector<std::string> TakeFailedOpens() = 0;
  // Asks the main loop to end after the current frame.
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
  // Every address OpenUrl accepted, in order.
  virtual std::vector<std::string> OpenedUrls() const = 0;
};

}  // namespace heelwell::services
