/*
 * Takes a loopback port first and loads the HTTP library later, so the address is known before
 * anything can answer on it. Listen opens the socket; Serve starts a loader thread, on which Load
 * opens the module and hands the socket to its listener. The module's threads then call
 * Impl::Answer, which counts the request and replies from a scripted route or from a file under
 * the root. Stop raises a flag that pauses and body senders poll, joins the loader and then ends
 * the listener. An object goes through this sequence at most once.
 */
#include "services/http/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <variant>

#include "engine/util/desktop/shared_library.hpp"
#include "engine/util/log.hpp"
#include "services/http/loopback/loopback_module.hpp"

namespace heelwell::services {

using engine::Log;
using engine::Str;

namespace {

struct TextRoute {
  std::string body;
  int status;
  std::string contentType;
};
struct RedirectRoute {
  std::string location;
  int status;
};
struct SlowRoute {
  std::string body;
  size_t chunkBytes;
  std::chrono::milliseconds pause;
};
struct BigRoute {
  size_t bytes;
  bool announceLength;
};
using Route = std::variant<TextRoute, RedirectRoute, SlowRoute, BigRoute>;

// The comparison is case-sensitive: "a.png" is image/png, but "a.PNG" falls through to
// application/octet-stream.
const char* ContentTypeFor(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  if (ext == ".txt") return "text/plain";
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".html") return "text/html";
  return "application/octet-stream";
}

// The module's entry point.
struct LoopbackModule {
  loopback::MakeListenerFunction make = nullptr;
};

// Runs through OpenOnce. A module without the entry point is refused here, so a non-null result
// has a usable make.
std::unique_ptr<LoopbackModule> MakeModule(const std::string& path, std::string& error) {
  const engine::SharedLibrary handle = engine::SharedLibrary::Open(path, error);
  if (!handle) return nullptr;
  auto module = std::make_unique<LoopbackModule>();
  std::string missing;
  handle.Resolve(loopback::kMakeListener, module->make, missing);
  if (!missing.empty()) {
    error = Str(path, " has no ", missing);
    return nullptr;
  }
  return module;
}

// The module's entry point, loaded once per module file for the life of the process (the TLS
// library it brings registers handlers that outlive any server). Null, with the reason, if the
// module cannot be loaded; the caller says so.
loopback::MakeListenerFunction OpenModule(const std::filesystem::path& module, std::string* error) {
  // The path is the key, so servers that name the same module file share one entry point.
  const LoopbackModule* opened =
      engine::OpenOnce<LoopbackModule>(module.string(), error, MakeModule, "loopback server");
  return opened ? opened->make : nullptr;
}

// A socket listening on a free port of 127.0.0.1, and that port; -1 and the reason if none.
int ListenOnLoopback(int* port, std::string* error) {
  // Close-on-exec keeps a program started by the game from inheriting the socket and holding the
  // port open.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = Str("no socket (", std::strerror(errno), ")");
    return -1;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free one; getsockname below reads back which it was.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // Connections made before the HTTP library answers wait in the backlog.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = Str("no free port on 127.0.0.1 (", std::strerror(errno), ")");
    // Closed only after the message is built, since close may change errno.
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

// Shared by the owner's thread, the loader and the module's threads. The mutex guards routes,
// counts and total; stopping and failed are atomic because they are read without it. The listener
// holds a pointer to this object as its Site, so it must be gone before this is destroyed.
struct LoopbackServer::Impl final : loopback::Site {
  std::filesystem::path root;
  std::optional<LoopbackTls> tls;
  std::filesystem::path module;
  int port = -1;
  // Bound and listening until the listener takes it (or Stop closes it); the loader thread's own
  // until it is joined.
  int socket = -1;
  // Set by a successful Listen and not cleared by Stop, which is what rules out a second start.
  bool started = false;
  std::atomic<bool> stopping{false};
  std::atomic<bool> failed{false};
  std::thread loader;
  std::unique_ptr<loopback::Listener> listener;  // the loader's until it is joined
  mutable std::mutex mutex;
  std::map<std::string, Route, std::less<>> routes;
  // The transparent comparison lets RequestCount look up a string_view without building a string.
  std::map<std::string, int, std::less<>> counts;
  int total = 0;

  // On the loader thread: the module loaded, its listener answering on the socket.
  void Load() {
    std::string error;
    const loopback::MakeListenerFunction make = OpenModule(module, &error);
    // Stop may have been called during the load. The socket is left open here, and Stop closes it
    // after joining this thread.
    if (stopping) return;
    if (make) {
      const std::string certificate = tls ? tls->certificateFile.string() : std::string();
      const std::string key = tls ? tls->keyFile.string() : std::string();
      // The names stay alive for the call only. Without TLS both are empty, which asks the module
      // for plain HTTP.
      listener.reset(make(this, certificate.c_str(), key.c_str(), &error));
    }
    if (listener) {
      // The field is cleared before the hand-over because the listener closes the socket from then
      // on. A second close here could hit an unrelated descriptor that has been given the same
      // number.
      const int handed = std::exchange(socket, -1);
      if (listener->Serve(handed, &error)) return;
      listener.reset();
    }
    failed = true;
    // The port closes, so that every request to it fails at once instead of waiting.
    if (socket >= 0) close(std::exchange(socket, -1));
    Log::Error(Str("loopback server on port ", port, ": ", error, "; it answers nothing"));
  }

  // Sleeps in steps of 5 ms, so a long pause ends soon after Stop is called. A pause of 0 skips
  // the loop and just reports whether the server is still running.
  bool Pause(std::chrono::milliseconds pause) override {
    auto until = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < until) {
      if (stopping) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stopping;
  }
  bool Stopping() const override { return stopping; }

  // Runs on the module's threads. Every request is counted, also one that ends as a 404.
  loopback::Reply Answer(const std::string& path) override {
    std::optional<Route> route;
    {
      std::lock_guard lock(mutex);
      ++total;
      ++counts[path];
      // The route is copied under the lock, so building the reply or reading a file does not hold
      // up other requests, and replacing the route meanwhile does no harm to this one.
      if (auto found = routes.find(path); found != routes.end()) route = found->second;
    }
    // Overload resolution picks the ReplyFor of the route's type; a new route type without one
    // does not compile.
    if (route) return std::visit([](const auto& r) { return ReplyFor(r); }, *route);
    return ServeFile(path);
  }

  static loopback::Reply ReplyFor(const TextRoute& r) {
    loopback::Reply reply;
    reply.status = r.status;
    reply.contentType = r.contentType;
    reply.body = r.body;
    return reply;
  }
  static loopback::Reply ReplyFor(const RedirectRoute& r) {
    loopback::Reply reply;
    reply.kind = loopback::Reply::Kind::Redirect;
    reply.status = r.status;
    reply.location = r.location;
    return reply;
  }
  static loopback::Reply ReplyFor(const SlowRoute& r) {
    loopback::Reply reply;
    reply.kind = loopback::Reply::Kind::Slow;
    reply.status = 200;
    reply.body = r.body;
    reply.chunkBytes = r.chunkBytes;
    reply.pause = r.pause;
    return reply;
  }
  static loopback::Reply ReplyFor(const BigRoute& r) {
    loopback::Reply reply;
    reply.kind = loopback::Reply::Kind::Big;
    reply.status = 200;
    reply.bigBytes = r.bytes;
    reply.announceLength = r.announceLength;
    return reply;
  }

  loopback::Reply ServeFile(const std::string& path) const {
    // A Reply starts as a 404 with no body, so each early return below needs nothing more.
    loopback::Reply notFound;
    if (root.empty() || path.empty() || path.front() != '/') return notFound;
    // The leading slash is dropped because joining an absolute path would replace base instead of
    // extending it.
    std::filesystem::path relative(path.substr(1));
    for (const auto& part : relative) {
      if (part == "..") return notFound;
    }
    std::error_code error;
    // Links are resolved in both root and file, so the two can be compared part by part. A root
    // that does not exist gives a 404.
    auto base = std::filesystem::canonical(root, error);
    if (error) return notFound;
    // The weak form accepts a path whose last parts do not exist; the regular-file test below
    // turns that into a 404.
    auto file = std::filesystem::weakly_canonical(base / relative, error);
    if (error) return notFound;
    // Compares whole path parts, not characters: with base /srv/demo, the file /srv/demo2/a
    // differs at the second part and is refused, though its text starts the same. A directory,
    // such as the root itself for "/", is refused too.
    auto [rootEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (rootEnd != base.end() || !std::filesystem::is_regular_file(file, error)) return notFound;
    std::ifstream in(file, std::ios::binary);
    if (!in) return notFound;
    std::ostringstream content;
    content << in.rdbuf();
    loopback::Reply reply;
    reply.status = 200;
    reply.body = content.str();
    reply.contentType = ContentTypeFor(file);
    return reply;
  }
};

LoopbackServer::LoopbackServer(std::filesystem::path root, std::optional<LoopbackTls> tls,
                               std::filesystem::path module)
    : impl_(std::make_unique<Impl>()) {
  impl_->root = std::move(root);
  impl_->tls = std::move(tls);
  impl_->module = std::move(module);
}

// The loader and the listener's threads use Impl through plain pointers, so they must end before
// impl_ is freed.
LoopbackServer::~LoopbackServer() {
  Stop();
}

std::filesystem::path LoopbackServer::DefaultModule() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link cannot be read the folder is empty, and the result is relative to the working
  // directory.
  const std::filesystem::path folder = error ? std::filesystem::path() : executable.parent_path();
  return folder / ".." / "lib" / "heelwell" / "heelwell-loopback.so";
}

bool LoopbackServer::Start() {
  if (!Listen()) return false;
  Serve();
  return true;
}

bool LoopbackServer::Listen() {
  if (Running()) return true;
  // Also reached after a failed module load: Running is false then, but started is still set.
  if (impl_->started) {
    Log::Error("loopback server: a stopped server cannot start again");
    return false;
  }
  std::string error;
  impl_->socket = ListenOnLoopback(&impl_->port, &error);
  if (impl_->socket < 0) {
    Log::Error(Str("loopback server: ", error));
    return false;
  }
  // Set only once the socket exists, so a Listen that failed may be tried again.
  impl_->started = true;
  Log::Info(Str("loopback server: listening on 127.0.0.1:", impl_->port));
  return true;
}

void LoopbackServer::Serve() {
  // The loader stays joinable after Load has returned, until Stop joins it, so a second Serve does
  // nothing.
  if (!impl_->started || impl_->stopping || impl_->loader.joinable()) return;
  impl_->loader = std::thread([impl = impl_.get()] { impl->Load(); });
}

void LoopbackServer::Stop() {
  if (!impl_->started || impl_->stopping) return;
  // Raised before the joins, so that Load gives up early and slow answers end. Only after the
  // loader is joined may this thread touch listener and socket.
  impl_->stopping = true;
  // At most the module's load and the listener's start.
  if (impl_->loader.joinable()) impl_->loader.join();
  if (impl_->listener) impl_->listener->Stop();
  impl_->listener.reset();
  // Still open only if no listener took it: Serve was not called, or Stop came before the
  // hand-over.
  if (impl_->socket >= 0) close(std::exchange(impl_->socket, -1));
}

bool LoopbackServer::Running() const {
  // True from Listen on, even while the module is still loading; a failed load turns it false
  // later.
  return impl_->started && !impl_->stopping && !impl_->failed;
}

int LoopbackServer::Port() const {
  // Stays -1 until Listen succeeds, and keeps its value after Stop.
  return impl_->port;
}

std::string LoopbackServer::Url(std::string_view path) const {
  return Str(impl_->tls ? "https" : "http", "://127.0.0.1:", impl_->port, path);
}

void LoopbackServer::ServeText(std::string path, std::string body, int status,
                               std::string contentType) {
  // A later call for the same path replaces the route, whatever its kind was.
  std::lock_guard lock(impl_->mutex);
  impl_->routes.insert_or_assign(std::move(path),
                                 TextRoute{std::move(body), status, std::move(contentType)});
}

void LoopbackServer::ServeRedirect(std::string path, std::string location, int status) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.insert_or_assign(std::move(path), RedirectRoute{std::move(location), status});
}

void LoopbackServer::ServeSlow(std::string path, std::string body, size_t chunkBytes,
                               std::chrono::milliseconds pause) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.insert_or_assign(std::move(path), SlowRoute{std::move(body), chunkBytes, pause});
}

void LoopbackServer::ServeBig(std::string path, size_t bytes, bool announceLength) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.insert_or_assign(std::move(path), BigRoute{bytes, announceLength});
}

int LoopbackServer::RequestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->total;
}

int LoopbackServer::RequestCount(std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  // Uses find rather than the index operator, so asking about a path that was not requested adds
  // no entry.
  auto found = impl_->counts.find(path);
  return found == impl_->counts.end() ? 0 : found->second;
}

}  // namespace heelwell::services
