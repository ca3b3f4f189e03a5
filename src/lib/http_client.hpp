#pragma once
// Blocking HTTP over libsoup 3, for the command workers: AI requests and the
// update download. Each request has a session of its own (a libsoup session
// belongs to one thread) and can be cancelled by the id the page gave it.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "result.hpp"

typedef struct _GCancellable GCancellable;

namespace kelvorin::host {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // sent as application/json
  std::uint64_t max_bytes = 4 * 1024 * 1024;
  bool follow_redirects = false;  // a request carrying a key goes where it was sent, nowhere else
  unsigned timeout_seconds = 120;
};

struct HttpResponse {
  unsigned status = 0;
  std::string body;
};

enum class HttpFailure { kNetwork, kCancelled, kTooLarge };

struct HttpOutcome {
  std::optional<HttpResponse> response;
  HttpFailure failure = HttpFailure::kNetwork;
  std::string message;  // Japanese, when there is no response
};

// Received bytes and the announced length (nullopt when the server gave none).
using HttpProgress = std::function<void(std::uint64_t, std::optional<std::uint64_t>)>;

class HttpClient {
 public:
  // Blocks until the whole body is read, the request fails or it is cancelled.
  HttpOutcome send(const HttpRequest& request, const std::string& request_id = {},
                   const HttpProgress& progress = {});
  // Cancels the running request with this id; nothing when there is none.
  void cancel(const std::string& request_id);

 private:
  std::mutex mutex_;
  std::map<std::string, GCancellable*> running_;
};

}  // namespace kelvorin::host
