// One HTTPS GET for the updater (libcurl): HTTPS only, for the address and every redirect
// hop; peer and host always verified; the body handed to a sink with a size cap.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovimar {

struct HttpsGet {
  std::string url;
  std::vector<std::string> headers;    // "Name: value"
  std::optional<std::string> caFile;   // tests only; otherwise the system's store
  std::uint64_t maxBodyBytes = 0;      // 0: no cap
  // Receives the body in pieces; false ends the transfer as a write failure.
  std::function<bool(std::string_view)> sink;
};

struct HttpsOutcome {
  // The final response's status line was received (a followed redirect is not final).
  bool statusKnown = false;
  long status = 0;
  std::string reason;   // the status line's reason phrase, or the standard one
  bool complete = false;
  bool overCap = false;
  std::string error;    // the transfer's error text when it did not complete
};

HttpsOutcome httpsGet(const HttpsGet& request);

// "404 Not Found"
std::string statusWithReason(long status, const std::string& reason);
// "HTTP status client error (404 Not Found)", "HTTP status server error (500 Internal Server Error)"
std::string statusErrorText(long status, const std::string& reason);

// Removes "user:password@" from an address placed in a message.
std::string withoutUserInfo(std::string text);

}  // namespace tovimar
