#pragma once
// A small web server on 127.0.0.1: serves the cross-promotion demo folder and the HTTP tests. The
// HTTP library it answers with lives in a module of its own (loopback/loopback_module.hpp), loaded
// when a server starts, so that a game that serves nothing never loads it.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace heelwell::services {

// The certificate and private key (PEM files) a server speaks TLS with.
struct LoopbackTls {
  std::filesystem::path certificateFile;
  std::filesystem::path keyFile;
};

// Answers GET only. Scripted routes (exact path, query ignored) are answered first, then the
// regular files under the root folder; anything else is 404. A path that leaves the root (dot-dot
// segments, links pointing outside) is refused. Routes may be added while running. Thread-safe.
class LoopbackServer {
 public:
  // `root` empty serves no files. With `tls` the server answers https only. `module` is the
  // shared object that holds the HTTP library (a test names one that is not there).
  explicit LoopbackServer(std::filesystem::path root = {},
                          std::optional<LoopbackTls> tls = std::nullopt,
                          std::filesystem::path module = DefaultModule());
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // The module beside the executable: <folder of the executable>/../lib/heelwell/.
  static std::filesystem::path DefaultModule();

  // Listens on a free port of 127.0.0.1 at once; false, with an error logged, if it cannot. The
  // HTTP library is loaded and set to answer on the server's own thread: a request made before
  // it answers waits for it. If the module cannot be loaded, that is one error line, the port is
  // closed and every request to it fails.
  bool Start();
  // The two halves of Start, for a caller that wants the address now and the HTTP library only
  // once something may ask (the game: after its first frame is shown). Listen takes the port at
  // once; a request made before Serve waits in the port's backlog. Serve loads the library on
  // the server's own thread; it does nothing before Listen has succeeded, or once it has run.
  bool Listen();
  void Serve();
  // Ends slow answers early and joins the server's threads. Safe to call twice.
  void Stop();
  // Listening (served or about to be), not stopped, and not failed to load its module.
  bool Running() const;
  int Port() const;
  // "http://127.0.0.1:<port>" (https with TLS) followed by `path` (which starts with '/').
  std::string Url(std::string_view path) const;

  void ServeText(std::string path, std::string body, int status = 200,
                 std::string contentType = "text/plain");
  void ServeRedirect(std::string path, std::string location, int status = 302);
  // Sends `body` in pieces of `chunkBytes`, waiting `pause` before each piece, with no length
  // announced: a reader with a short time-out gives up part-way.
  void ServeSlow(std::string path, std::string body, size_t chunkBytes,
                 std::chrono::milliseconds pause);
  // A body of `bytes` bytes of 'x'. Without `announceLength` it is sent chunked, so only the
  // reader's own count of received bytes can stop it.
  void ServeBig(std::string path, size_t bytes, bool announceLength);

  // GET requests received so far, in all or for one path.
  int RequestCount() const;
  int RequestCount(std::string_view path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace heelwell::services
