// The loopback server's module: the HTTP library answering for the game's Site. Built as its own
// shared object (see services/CMakeLists.txt), never into the game's layers.
#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>

#include "services/http/loopback/loopback_module.hpp"

namespace heelwell::services::loopback {
namespace {

// A server that answers on a socket bound elsewhere; svr_sock_ is the library's own.
template <typename Base>
class AdoptingServer final : public Base {
 public:
  using Base::Base;
  // Puts the descriptor where the library's own bind would have left it, so listen_after_bind can
  // accept on it. Call it before that.
  void Adopt(int socket) { this->svr_sock_ = socket; }
};

// Server is httplib::Server or httplib::SSLServer; the constructor's extra arguments go to it
// unchanged. Only a reference to the Site is kept, so the Site must outlive the listener.
template <typename Server>
class HttplibListener final : public Listener {
 public:
  template <typename... Args>
  explicit HttplibListener(Site& site, Args&&... args)
      : site_(site), server_(std::forward<Args>(args)...) {
    // One pattern matches every path, so routing and the choice of a 404 stay with the Site.
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      Answer(request, response);
    });
  }
  // Destroying a thread that is still joinable ends the program, and this one uses server_, so it
  // is joined first.
  ~HttplibListener() override { Stop(); }

  bool Valid() const { return server_.is_valid(); }

  // Call this once per listener: assigning to thread_ while it is joinable would end the program.
  bool Serve(int listeningSocket, std::string* error) override {
    server_.Adopt(listeningSocket);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for it before anyone may call Stop().
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait ends either because the loop runs or because five seconds have passed, so the state
    // is asked again.
    if (server_.is_running()) {
      serving_ = true;
      return true;
    }
    if (error) *error = "did not start listening";
    Stop();
    return false;
  }

  void Stop() override {
    // Makes a second Stop, or the destructor after a Stop, do nothing: a joined thread is no
    // longer joinable.
    if (!thread_.joinable()) return;
    // A plain bool written by Serve, so Serve and Stop must not overlap; the game joins its loader
    // thread before it calls Stop.
    if (serving_) {
      // The accept loop ran when Serve returned, so stop() takes (or the loop has ended).
      server_.stop();
      thread_.join();
      return;
    }
    while (thread_.joinable()) {
      server_.stop();
      // The accept loop may still be starting; stop() only takes once it runs.
      if (!server_.is_running()) {
        thread_.join();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

 private:
  void Answer(const httplib::Request& request, httplib::Response& response) {
    const Reply reply = site_.Answer(request.path);
    response.status = reply.status;
    switch (reply.kind) {
      case Reply::Kind::Whole:
        // A default Reply (404, empty body) sets no content here, while an empty 200 still gets
        // its content type.
        if (!reply.body.empty() || reply.status < 400)
          response.set_content(reply.body, reply.contentType.c_str());
        return;
      case Reply::Kind::Redirect:
        response.set_redirect(reply.location, reply.status);
        return;
      case Reply::Kind::Slow:
        AnswerSlowly(reply, response);
        return;
      case Reply::Kind::Big:
        AnswerBig(reply, response);
        return;
    }
  }

  void AnswerSlowly(const Reply& reply, httplib::Response& response) {
    // The provider runs after Answer has returned and its Reply is gone, so it shares ownership of
    // a copy of the text.
    auto body = std::make_shared<std::string>(reply.body);
    // A piece size of 0 would never move the offset forward, so it counts as 1.
    const size_t chunk = std::max<size_t>(1, reply.chunkBytes);
    const auto pause = reply.pause;
    response.set_chunked_content_provider(
        reply.contentType, [this, body, chunk, pause](size_t offset, httplib::DataSink& sink) {
          // The pause also comes before the end is signalled: 5 bytes in pieces of 2 go out as 2,
          // 2 and 1, with a fourth pause before done(). Returning false breaks the answer off.
          if (!site_.Pause(pause)) return false;
          if (offset >= body->size()) {
            sink.done();
            return true;
          }
          return sink.write(body->data() + offset, std::min(chunk, body->size() - offset));
        });
  }

  void AnswerBig(const Reply& reply, httplib::Response& response) {
    // Static, so it outlives each request and big bodies need no memory of their own size. 40000
    // bytes go out as 16384, 16384 and 7232.
    static const std::string kBlock(16 * 1024, 'x');
    const size_t bytes = reply.bigBytes;
    auto piece = [this, bytes](size_t offset, httplib::DataSink& sink) {
      if (site_.Stopping()) return false;
      if (offset >= bytes) {
        sink.done();
        return true;
      }
      return sink.write(kBlock.data(), std::min(kBlock.size(), bytes - offset));
    };
    // With a length given, the library's second argument is dropped, because piece works out the
    // remainder from bytes and the offset.
    if (reply.announceLength) {
      response.set_content_provider(
          bytes, reply.contentType,
          [piece](size_t offset, size_t, httplib::DataSink& sink) { return piece(offset, sink); });
    } else {
      response.set_chunked_content_provider(reply.contentType, piece);
    }
  }

  Site& site_;
  AdoptingServer<Server> server_;
  std::thread thread_;
  bool serving_ = false;  // the accept loop was seen running
};

// On success ownership passes to the caller as a raw pointer; a listener that is not valid is
// deleted here.
template <typename Made>
Listener* Checked(std::unique_ptr<Made> made, std::string* error) {
  if (made->Valid()) return made.release();
  if (error) *error = "its certificate or key cannot be used";
  return nullptr;
}

}  // namespace
}  // namespace heelwell::services::loopback

// C linkage keeps the symbol's name unmangled, so it must stay spelled as in kMakeListener. The
// caller owns the returned listener.
extern "C" __attribute__((visibility("default"))) heelwell::services::loopback::Listener*
heelwell_make_loopback_listener(heelwell::services::loopback::Site* site,
                                const char* certificateFile, const char* keyFile,
                                std::string* error) {
  using namespace heelwell::services::loopback;
  if (certificateFile && certificateFile[0] != '\0') {
    return Checked(
        std::make_unique<HttplibListener<httplib::SSLServer>>(*site, certificateFile, keyFile),
        error);
  }
  return Checked(std::make_unique<HttplibListener<httplib::Server>>(*site), error);
}

// A symbol found by name carries no type, so a changed signature is caught here at compile time.
static_assert(std::is_same_v<decltype(&heelwell_make_loopback_listener),
                             heelwell::services::loopback::MakeListenerFunction>);
