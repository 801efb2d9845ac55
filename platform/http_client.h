// The HTTP client offered to the pages (libcurl): open a request, send it, read the body in
// chunks, cancel the request or the body. Every address, redirects included, is checked
// against the calling window's scopes before any connection.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app.h"
#include "grants.h"

namespace tovimar::platform {

struct HttpRequestSpec {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  long connectTimeoutMs = 15000;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  // Answers an operation ("fetch", "fetch_send", "fetch_read_body", "fetch_cancel",
  // "fetch_cancel_body"); false for any other.
  bool call(App& app, const GrantTable& grants, const std::string& operation, const Json& args,
            const std::string& window, std::shared_ptr<Responder> responder);

  struct Transfer;

 private:
  std::shared_ptr<Transfer> find(std::uint64_t rid, const std::string& window);
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Transfer>> transfers_;
};

// Base64 of bytes and back (standard alphabet, padded); nullopt for malformed text.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace tovimar::platform
