/*
 * Answers GETs from a table of results scripted per address, with no network involved. Get settles
 * the result at once, then passes it to Post or, while holding is on, parks it in held_ until
 * ReleaseHeld. Callbacks run only from the task Post queues, which first consults the shared list
 * of cancelled ids. A script must be in place before the Get it is meant for, as later changes
 * don't reach a result already chosen.
 */
#include "services/http/fake_http_client.hpp"

#include <algorithm>
#include <memory>

#include "engine/util/log.hpp"
#include "services/http/url_check.hpp"

namespace heelwell::services {

// A status outside 200 to 299 discards `body`: status 503 scripts a failure with an empty body and
// the error "status 503".
void FakeHttpClient::Respond(const std::string& url, std::string body, long status) {
  HttpResult result;
  result.status = status;
  result.ok = status >= 200 && status <= 299;
  if (result.ok) {
    result.body = std::move(body);
  } else {
    result.error = engine::Str("status ", status);
  }
  scripted_[url] = std::move(result);
}

void FakeHttpClient::Fail(const std::string& url, std::string error) {
  HttpResult result;
  result.error = std::move(error);
  scripted_[url] = std::move(result);
}

std::vector<std::string> FakeHttpClient::RequestedUrls() const {
  std::vector<std::string> urls;
  for (const auto& request : requests_) urls.push_back(request.url);
  return urls;
}

HttpRequestId FakeHttpClient::Get(std::string url, HttpOptions options, HttpCallback callback) {
  HttpRequestId id = nextId_++;
  // Recorded before the address is checked, so refused and unscripted requests are listed too.
  requests_.push_back({id, url, options});
  HttpResult result;
  std::string refusal = CheckUrl(url, {"http", "https"});
  if (!refusal.empty()) {
    result.error = "refused: " + refusal;
  } else if (auto found = scripted_.find(url); found != scripted_.end()) {
    result = found->second;
    // A body of exactly maxBodyBytes still passes.
    if (result.ok && result.body.size() > options.maxBodyBytes) {
      result = HttpResult{false,
                          result.status,
                          {},
                          engine::Str("body over its cap of ", options.maxBodyBytes, " bytes")};
    }
  } else {
    result.status = 404;
    result.error = "status 404";
  }
  if (!result.ok)
    engine::Log::Warning(engine::Str("http: GET ", UrlForLog(url), " failed: ", result.error));
  Pending pending{id, std::move(result), std::move(callback)};
  if (hold_) {
    held_.push_back(std::move(pending));
  } else {
    Post(std::move(pending));
  }
  return id;
}

void FakeHttpClient::ReleaseHeld() {
  // Only answers held so far are queued; hold_ is untouched, so later Gets are still held while it
  // is set.
  std::vector<Pending> released;
  released.swap(held_);
  for (auto& pending : released) Post(std::move(pending));
}

void FakeHttpClient::Cancel(HttpRequestId id) {
  // The answer may already be queued, where erasing from held_ can't reach it; the queued task
  // finds the id in this list instead.
  cancelled_->push_back(id);
  std::erase_if(held_, [id](const Pending& pending) { return pending.id == id; });
}

void FakeHttpClient::Post(Pending pending) {
  auto shared = std::make_shared<Pending>(std::move(pending));
  mainThread_.Post([cancelled = cancelled_, shared] {
    if (std::find(cancelled->begin(), cancelled->end(), shared->id) != cancelled->end()) return;
    if (shared->callback) shared->callback(std::move(shared->result));
  });
}

}  // namespace heelwell::services
