#include "services/http/loopback_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <variant>

#include "engine/util/log.hpp"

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

const char* ContentTypeFor(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  if (ext == ".txt") return "text/plain";
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".html") return "text/html";
  return "application/octet-stream";
}

}  // namespace

struct LoopbackServer::Impl {
  // A plain server, or one that speaks TLS.
  explicit Impl(std::unique_ptr<httplib::Server> s) : serverPtr(std::move(s)), server(*serverPtr) {}

  std::filesystem::path root;
  bool tls = false;
  std::unique_ptr<httplib::Server> serverPtr;
  httplib::Server& server;
  std::thread thread;
  int port = -1;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::map<std::string, Route, std::less<>> routes;
  std::map<std::string, int, std::less<>> counts;
  int total = 0;

  // Waits in short steps so Stop() is never held up by a slow answer.
  bool Pause(std::chrono::milliseconds pause) const {
    auto until = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < until) {
      if (stopping) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stopping;
  }

  void Answer(const httplib::Request& request, httplib::Response& response) {
    std::optional<Route> route;
    {
      std::lock_guard lock(mutex);
      ++total;
      ++counts[request.path];
      if (auto found = routes.find(request.path); found != routes.end()) route = found->second;
    }
    if (route) {
      std::visit([&](const auto& r) { AnswerRoute(r, response); }, *route);
      return;
    }
    ServeFile(request.path, response);
  }

  void AnswerRoute(const TextRoute& r, httplib::Response& response) {
    response.status = r.status;
    response.set_content(r.body, r.contentType.c_str());
  }
  void AnswerRoute(const RedirectRoute& r, httplib::Response& response) {
    response.set_redirect(r.location, r.status);
  }
  void AnswerRoute(const SlowRoute& r, httplib::Response& response) {
    auto body = std::make_shared<std::string>(r.body);
    size_t chunk = std::max<size_t>(1, r.chunkBytes);
    auto pause = r.pause;
    response.set_chunked_content_provider(
        "text/plain", [this, body, chunk, pause](size_t offset, httplib::DataSink& sink) {
          if (!Pause(pause)) return false;
          if (offset >= body->size()) {
            sink.done();
            return true;
          }
          size_t n = std::min(chunk, body->size() - offset);
          return sink.write(body->data() + offset, n);
        });
  }
  void AnswerRoute(const BigRoute& r, httplib::Response& response) {
    static const std::string kBlock(16 * 1024, 'x');
    size_t bytes = r.bytes;
    auto piece = [this, bytes](size_t offset, httplib::DataSink& sink) {
      if (stopping) return false;
      if (offset >= bytes) {
        sink.done();
        return true;
      }
      return sink.write(kBlock.data(), std::min(kBlock.size(), bytes - offset));
    };
    if (r.announceLength) {
      response.set_content_provider(
          bytes, "text/plain",
          [piece](size_t offset, size_t, httplib::DataSink& sink) { return piece(offset, sink); });
    } else {
      response.set_chunked_content_provider("text/plain", piece);
    }
  }

  void ServeFile(const std::string& path, httplib::Response& response) {
    response.status = 404;
    if (root.empty() || path.empty() || path.front() != '/') return;
    std::filesystem::path relative(path.substr(1));
    for (const auto& part : relative) {
      if (part == "..") return;
    }
    std::error_code error;
    auto base = std::filesystem::canonical(root, error);
    if (error) return;
    auto file = std::filesystem::weakly_canonical(base / relative, error);
    if (error) return;
    auto [rootEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (rootEnd != base.end() || !std::filesystem::is_regular_file(file, error)) return;
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::ostringstream content;
    content << in.rdbuf();
    response.status = 200;
    response.set_content(content.str(), ContentTypeFor(file));
  }
};

LoopbackServer::LoopbackServer(std::filesystem::path root, std::optional<LoopbackTls> tls)
    : impl_(std::make_unique<Impl>(tls ? std::make_unique<httplib::SSLServer>(
                                             tls->certificateFile.c_str(), tls->keyFile.c_str())
                                       : std::make_unique<httplib::Server>())) {
  impl_->root = std::move(root);
  impl_->tls = tls.has_value();
  impl_->server.Get(
      ".*", [impl = impl_.get()](const httplib::Request& request, httplib::Response& response) {
        impl->Answer(request, response);
      });
}

LoopbackServer::~LoopbackServer() {
  Stop();
}

bool LoopbackServer::Start() {
  if (Running()) return true;
  if (impl_->thread.joinable()) {
    Log::Error("loopback server: a stopped server cannot start again");
    return false;
  }
  if (!impl_->server.is_valid()) {
    Log::Error("loopback server: its certificate or key cannot be used");
    return false;
  }
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port < 0) {
    Log::Error("loopback server: no free port on 127.0.0.1");
    return false;
  }
  impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
  // stop() is ignored until the accept loop runs, so wait for it before anyone may call Stop().
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!impl_->server.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!impl_->server.is_running()) {
    Log::Error("loopback server: did not start listening");
    Stop();
    return false;
  }
  Log::Info(Str("loopback server: listening on 127.0.0.1:", impl_->port));
  return true;
}

void LoopbackServer::Stop() {
  if (!impl_->thread.joinable()) return;
  impl_->stopping = true;
  while (impl_->thread.joinable()) {
    impl_->server.stop();
    // The accept loop may still be starting; stop() only takes once it runs.
    if (!impl_->server.is_running()) {
      impl_->thread.join();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

bool LoopbackServer::Running() const {
  return impl_->thread.joinable() && impl_->server.is_running();
}

int LoopbackServer::Port() const {
  return impl_->port;
}

std::string LoopbackServer::Url(std::string_view path) const {
  return Str(impl_->tls ? "https" : "http", "://127.0.0.1:", impl_->port, path);
}

void LoopbackServer::ServeText(std::string path, std::string body, int status,
                               std::string contentType) {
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
  auto found = impl_->counts.find(path);
  return found == impl_->counts.end() ? 0 : found->second;
}

}  // namespace heelwell::services
