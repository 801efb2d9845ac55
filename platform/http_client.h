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
  // One call of an operation: what it was given and where its answer goes.
  struct Call {
    const std::string& operation;
    App& app;
    const GrantTable& grants;
    const Json& args;
    const std::string& window;
    std::shared_ptr<Responder> responder;
  };
  void open(Call& call);
  void send(Call& call);
  void readBody(Call& call);
  void cancel(Call& call);
  // The call's request id; nullopt once a malformed one was answered.
  std::optional<std::uint64_t> requestId(Call& call);
  std::shared_ptr<Transfer> find(std::uint64_t rid, const std::string& window);
  void forget(std::uint64_t rid);
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Transfer>> transfers_;
};

// Base64 of bytes and back (standard alphabet, padded); nullopt for malformed text.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace tovimar::platform
