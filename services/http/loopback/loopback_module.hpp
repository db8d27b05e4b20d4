#pragma once
// The seam between the game and the loopback server's module (heelwell-loopback.so), which holds
// the HTTP library and its own chain of libraries (TLS, compression) so that the game loads them
// only when a loopback server starts, on the server's own thread. Both sides are built from this
// tree with one compiler: the module answers through the game's LoopbackSite and links nothing
// of the game.
#include <chrono>
#include <cstddef>
#include <string>

namespace heelwell::services::loopback {

// What the game answers to a GET of one path.
struct Reply {
  enum class Kind {
    Whole,     // `body` at once
    Redirect,  // to `location`
    Slow,      // `body` in pieces of `chunkBytes`, `pause` before each, no length announced
    Big,       // `bigBytes` bytes of 'x', chunked unless `announceLength`
  };
  Kind kind = Kind::Whole;
  int status = 404;
  std::string contentType = "text/plain";
  std::string body;
  std::string location;
  size_t chunkBytes = 1;
  std::chrono::milliseconds pause{0};
  size_t bigBytes = 0;
  bool announceLength = false;
};

// The game's side: routes, files and counts. Called from the module's threads.
class Site {
 public:
  virtual ~Site() = default;
  virtual Reply Answer(const std::string& path) = 0;
  // Waits `pause` in short steps; false once the server is stopping.
  virtual bool Pause(std::chrono::milliseconds pause) = 0;
  virtual bool Stopping() const = 0;
};

// The module's side: an HTTP server on a socket the game has bound and set listening.
class Listener {
 public:
  virtual ~Listener() = default;
  // Takes `listeningSocket` (closed by the listener from then on) and answers on it from a
  // thread of its own; waits until that thread accepts. False, with the reason, if it cannot.
  virtual bool Serve(int listeningSocket, std::string* error) = 0;
  // Ends slow answers early and joins the listener's threads.
  virtual void Stop() = 0;
};

// The module's one entry point, looked up by this name. Certificate and key empty: plain HTTP.
// Null, with the reason, when the certificate or key cannot be used.
using MakeListenerFunction = Listener* (*)(Site* site, const char* certificateFile,
                                           const char* keyFile, std::string* error);
inline constexpr const char* kMakeListener = "heelwell_make_loopback_listener";

}  // namespace heelwell::services::loopback
