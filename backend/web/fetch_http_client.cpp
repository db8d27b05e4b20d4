/*
 * Runs HTTP GETs through the browser's fetch and hands the answers to callbacks on the main
 * thread's queue. Get records a request and starts the JavaScript side, which calls
 * heelwell_fetch_done once the body is complete or has failed. That passes the result to Answered,
 * which stores it in the request. HandOver, run by the frame clock, posts finished requests from
 * the front of undelivered_. That queue owns requests until they are posted, while live_ holds
 * weak references by id, so Cancel and the destructor can still reach one whose callback is
 * waiting.
 */
#include "backend/web/fetch_http_client.hpp"

#include <emscripten.h>

#include <set>
#include <utility>

#include "engine/util/log.hpp"
#include "services/http/url_check.hpp"

namespace heelwell::backend::web {

using engine::Log;
using engine::Str;

namespace {

// The clients alive, so an answer that arrives after its client is gone is dropped.
std::set<FetchHttpClient*>& Clients() {
  static std::set<FetchHttpClient*> clients;
  return clients;
}

// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(void, heelwell_fetch_start, (void* client, double id, const char* url, double cap, double timeoutMs), {
  const address = UTF8ToString(url);
  const requests = Module.heelwellFetches || (Module.heelwellFetches = new Map());
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => { timedOut = true; controller.abort(); }, timeoutMs);
  requests.set(id, controller);
  const finish = (status, body, why) => {
    clearTimeout(timer);
    if (!requests.delete(id)) return;  // cancelled
    const length = body ? body.length : 0;
    const data = _malloc(Math.max(length, 1));
    if (body) HEAPU8.set(body, data);
    const reason = allocateUTF8(why || "");
    _heelwell_fetch_done(client, id, status, data, length, reason);
    _free(data);
    _free(reason);
  };
  const overCap = 'body over its cap of ' + cap + ' bytes';
  fetch(address, {signal: controller.signal, credentials: 'omit', redirect: 'follow', cache: 'no-store'})
    .then(async (response) => {
      const landed = new URL(response.url || address);
      if (landed.protocol !== 'http:' && landed.protocol !== 'https:')
        return finish(0, null, 'refused: redirected to ' + landed.protocol);
      const declared = Number(response.headers.get('Content-Length') || 0);
      if (declared > cap) {
        // Aborting stops the transfer, and finish then reports the cap as the reason. Should the
        // abort also surface as an error, the second finish finds the id gone and does nothing.
        controller.abort();
        return finish(response.status, null, overCap);
      }
      const chunks = [];
      let total = 0;
      if (response.body) {
        // The streamed bytes are counted as well because Content-Length may be absent, which reads
        // as 0 above, or may give the compressed size while the chunks arrive decompressed.
        const reader = response.body.getReader();
        for (;;) {
          const part = await reader.read();
          if (part.done) break;
          total += part.value.length;
          // Checked before the chunk is kept. With a cap of 100, chunks of 60 and 50 reach 110 and
          // fail at the second.
          if (total > cap) {
            controller.abort();
            return finish(response.status, null, overCap);
          }
          chunks.push(part.value);
        }
      }
      const body = new Uint8Array(total);
      let at = 0;
      for (const chunk of chunks) {
        // The chunks add up to total, so they fill the buffer exactly.
        body.set(chunk, at);
        at += chunk.length;
      }
      finish(response.status, body, "");
    })
    .catch((error) => finish(0, null, timedOut ? 'timed out' : String((error && error.message) || error)));
});
// clang-format on

// JavaScript inside, which the C++ formatter would break:
// clang-format off
EM_JS(void, heelwell_fetch_cancel, (double id), {
  const requests = Module.heelwellFetches;
  const controller = requests && requests.get(id);
  if (!controller) return;
  requests.delete(id);
  controller.abort();
});
// clang-format on

}  // namespace

// Entry point for the JavaScript side, which frees body and why as soon as this returns; both are
// therefore copied into the result.
extern "C" EMSCRIPTEN_KEEPALIVE void heelwell_fetch_done(void* client, double id, int status,
                                                         const char* body, int length,
                                                         const char* why) {
  auto* self = static_cast<FetchHttpClient*>(client);
  // The pointer is only looked up here, not followed, because its client may have been destroyed
  // while the fetch ran.
  if (!Clients().count(self)) return;
  services::HttpResult result;
  result.status = status;
  // A reason outranks the status: a body over its cap arrives with status 200 and still fails.
  if (why && *why) {
    result.error = why;
  } else if (status < 200 || status > 299) {
    result.error = Str("status ", status);
  } else {
    result.ok = true;
    result.body.assign(body, static_cast<size_t>(length));
  }
  self->Answered(static_cast<services::HttpRequestId>(id), std::move(result));
}

FetchHttpClient::FetchHttpClient(engine::MainThreadQueue& mainThread,
                                 std::shared_ptr<services::ServiceClock> frameClock)
    : mainThread_(mainThread), frameClock_(std::move(frameClock)) {
  Clients().insert(this);
  clockListener_ = frameClock_->AddListener("http", [this] { HandOver(); });
}

FetchHttpClient::~FetchHttpClient() {
  // The listener captures this, so it is removed before the members it uses are destroyed.
  frameClock_->RemoveListener(clockListener_);
  Clients().erase(this);
  for (const auto& [id, weak] : live_) {
    auto request = weak.lock();
    if (!request) continue;
    if (!request->answered) heelwell_fetch_cancel(static_cast<double>(id));
    // A posted closure shares ownership of the request and can outlive the client; clearing the
    // callback turns it into a no-op.
    request->callback = nullptr;  // an answer already posted no longer calls back
  }
}

services::HttpRequestId FetchHttpClient::Get(std::string url, services::HttpOptions options,
                                             services::HttpCallback callback) {
  auto request = std::make_shared<Request>();
  request->id = nextId_++;
  request->url = std::move(url);
  request->callback = std::move(callback);
  // Delivered requests leave expired weak references behind. They are swept only once the map
  // holds 64 entries, so most calls skip the scan.
  if (live_.size() >= 64)
    std::erase_if(live_, [](const auto& entry) { return entry.second.expired(); });
  // Both registrations come before the URL check, because Answered finds the request through live_
  // and HandOver delivers it from undelivered_.
  live_[request->id] = request;
  undelivered_.push_back(request);
  const std::string refusal = services::CheckUrl(request->url, {"http", "https"});
  if (!refusal.empty()) {
    // Refused before anything is fetched; the caller still hears of it in a later frame.
    services::HttpResult result;
    result.error = "refused: " + refusal;
    // This only stores the result; the callback waits for HandOver, so it does not run inside Get.
    Answered(request->id, std::move(result));
  } else {
    heelwell_fetch_start(this, static_cast<double>(request->id), request->url.c_str(),
                         static_cast<double>(options.maxBodyBytes),
                         static_cast<double>(options.totalTimeout.count()));
  }
  return request->id;
}

void FetchHttpClient::Cancel(services::HttpRequestId id) {
  auto found = live_.find(id);
  if (found == live_.end()) return;
  if (auto request = found->second.lock()) {
    // Covers a request already posted to the main thread's queue but not yet run, whose closure
    // will then find no callback.
    request->callback = nullptr;
    if (!request->answered) heelwell_fetch_cancel(static_cast<double>(id));
  }
  live_.erase(found);
  // A cancelled request can no longer be answered, so left in the queue it would stop HandOver
  // from reaching those behind it.
  std::erase_if(undelivered_, [id](const auto& request) { return request->id == id; });
}

void FetchHttpClient::Answered(services::HttpRequestId id, services::HttpResult result) {
  auto found = live_.find(id);
  auto request = found == live_.end() ? nullptr : found->second.lock();
  // Drops answers for cancelled or delivered requests, and keeps the first result if a second one
  // comes.
  if (!request || request->answered) return;
  if (!result.ok)
    Log::Warning(Str("http: GET ", services::UrlForLog(request->url), " failed: ", result.error));
  request->result = std::move(result);
  request->answered = true;
}

// Stops at the first unanswered request: if 1 is pending and 2 has arrived, 2 waits until 1 is
// answered or cancelled.
void FetchHttpClient::HandOver() {
  while (!undelivered_.empty() && undelivered_.front()->answered) {
    std::shared_ptr<Request> request = std::move(undelivered_.front());
    undelivered_.pop_front();
    // The closure captures the request and not this, so it stays valid after the client is gone.
    mainThread_.Post([request] {
      // Moved out before the call, so a Cancel from within the callback does not destroy the
      // function while it runs.
      auto callback = std::move(request->callback);  // a request calls back once
      if (callback) callback(std::move(request->result));
    });
  }
}

}  // namespace heelwell::backend::web
