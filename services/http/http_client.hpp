#pragma once
// Fetching a text or a picture by GET: the interface the game uses, whatever does the fetching.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace heelwell::services {

// Body caps the game's callers pass; a body above its cap is a failed request.
inline constexpr size_t kSettingsTextBodyCap = 1024;
inline constexpr size_t kCatalogueBodyCap = 64 * 1024;
inline constexpr size_t kPictureBodyCap = 2 * 1024 * 1024;
// Redirects followed before a request fails.
inline constexpr int kMaxRedirects = 3;

struct HttpOptions {
  // The largest body accepted. Every caller sets it; the default accepts only an empty body.
  size_t maxBodyBytes = 0;
  std::chrono::milliseconds connectTimeout{5000};
  // For the whole request, redirects and body included.
  std::chrono::milliseconds totalTimeout{15000};
};

struct HttpResult {
  // True only for a completed request with a 2xx status and a body within its cap.
  bool ok = false;
  // The last response's status; 0 when no response arrived.
  long status = 0;
  std::string body;
  // Why the request failed; empty when ok.
  std::string error;
};

using HttpCallback = std::function<void(HttpResult)>;
// Names one request for Cancel; 0 is never a request.
using HttpRequestId = uint64_t;

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Starts a GET of `url` (http or https only). The callback runs exactly once, on the main thread
  // and never inside this call, unless the request is cancelled or the client shuts down first.
  virtual HttpRequestId Get(std::string url, HttpOptions options, HttpCallback callback) = 0;
  // Main thread: after this returns the request's callback never runs. Unknown ids are ignored.
  virtual void Cancel(HttpRequestId id) = 0;
};

}  // namespace heelwell::services
