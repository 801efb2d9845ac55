/*
 * Performs one blocking HTTPS GET with libcurl and reports the status, the completeness of the
 * body and an error text separately. During curl_easy_perform libcurl calls onHeader for header
 * lines and onBody for body chunks; both reach the request and the outcome through a State on
 * httpsGet's stack. With redirects several header blocks arrive, and onHeader picks the status of
 * the one that counts.
 */
#include "update_http.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <regex>

namespace tovimar {

namespace {

// The status, reason and location flag describe the header block being read and start afresh at
// its status line; received is a running total of body bytes.
struct State {
  const HttpsGet* request = nullptr;
  HttpsOutcome* out = nullptr;
  long lineStatus = 0;
  std::string lineReason;
  bool hasLocation = false;
  std::uint64_t received = 0;
};

// Fills in when the reply has no reason phrase, as over HTTP/2. An unlisted status gives an empty
// text, and statusWithReason then prints the number alone.
std::string standardReason(long status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<State*>(user);
  // libcurl's data is not null-terminated, so the length comes from size * count. Once the line
  // end is stripped, the blank line that closes a header block is empty.
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 500 Internal Server Error" or "HTTP/2 500"
    s->hasLocation = false;
    s->lineReason.clear();
    std::size_t sp = line.find(' ');
    // In "HTTP/1.1 500 Internal Server Error" the space is at 8, the code at 9 to 11 and the
    // reason from 13. In "HTTP/2 500" the space is at 6 and the line is 10 long, not above 11, so
    // the reason stays empty.
    s->lineStatus = sp == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
    if (sp != std::string_view::npos && line.size() > sp + 5) s->lineReason = std::string(line.substr(sp + 5));
  } else if (line.empty()) {
    // The end of a header block: final unless it is informational or a redirect to follow.
    bool interim = (s->lineStatus >= 100 && s->lineStatus < 200) ||
                   (s->lineStatus >= 300 && s->lineStatus < 400 && s->hasLocation);
    // A 302 with a location is passed over, while a 304 without one is recorded. If the redirects
    // run out or fail, statusKnown stays false and the caller sees the error instead.
    if (!interim && s->lineStatus > 0) {
      s->out->statusKnown = true;
      s->out->status = s->lineStatus;
      s->out->reason = s->lineReason.empty() ? standardReason(s->lineStatus) : s->lineReason;
    }
  } else if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0) {
    // The name is matched without regard to case, since HTTP/2 sends header names in lower case.
    s->hasLocation = true;
  }
  return size * count;
}

// The total is checked before the sink is called, so the chunk that crosses the cap is dropped
// whole: with a cap of 1000, 900 received and 200 arriving, the sink has seen 900. A cap of 0
// means no limit. Returning 0 for a chunk with data makes libcurl abort.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<State*>(user);
  size_t n = size * count;
  s->received += n;
  if (s->request->maxBodyBytes && s->received > s->request->maxBodyBytes) {
    s->out->overCap = true;
    return 0;
  }
  if (s->request->sink && !s->request->sink(std::string_view(data, n))) return 0;
  return n;
}

}  // namespace

HttpsOutcome httpsGet(const HttpsGet& request) {
  static std::once_flag init;
  // libcurl's global set-up has to come before its other use; call_once covers checks that start
  // on different threads.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HttpsOutcome out;
  CURL* curl = curl_easy_init();
  if (!curl) {
    out.error = "the HTTP client could not start";
    return out;
  }
  State state;
  state.request = &request;
  state.out = &out;
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  // libcurl does not copy this list, so it is freed only after the transfer.
  for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are held to https as well, so one that leads to plain http fails.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.caFile) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile->c_str());
  // Keeps libcurl from using signals, which affect the whole process, as this may run on a worker
  // thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  CURLcode code = curl_easy_perform(curl);
  // CURLE_OK means the transfer finished, not that the server agreed: a 404 or 500 gets here too,
  // and the caller has to look at the status.
  if (code == CURLE_OK) {
    out.complete = true;
    if (!out.statusKnown) {
      // A response without a header block end we saw (should not happen over HTTP/1 or 2).
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      out.statusKnown = status > 0;
      out.status = status;
      out.reason = standardReason(status);
    }
  } else if (out.overCap) {
    // libcurl would report just a write error here, so the real cause is named instead.
    out.error = "the response is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
  } else {
    out.error = withoutUserInfo(errorText[0] ? errorText : curl_easy_strerror(code));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return out;
}

std::string statusWithReason(long status, const std::string& reason) {
  return reason.empty() ? std::to_string(status) : std::to_string(status) + " " + reason;
}

// For example, 503 gives "HTTP status server error (503 Service Unavailable)".
std::string statusErrorText(long status, const std::string& reason) {
  const char* kind = status >= 500 ? "server error" : status >= 400 ? "client error" : "status";
  return std::string("HTTP status ") + kind + " (" + statusWithReason(status, reason) + ")";
}

// Cuts the "user:password@" part after a scheme so that it does not reach logs or dialogs. The
// match stops at a slash, so an @ later in the path stays.
std::string withoutUserInfo(std::string text) {
  static const std::regex userInfo(R"(([A-Za-z][A-Za-z0-9+.-]*://)[^/?#@\s]*@)");
  return std::regex_replace(text, userInfo, "$1");
}

}  // namespace tovimar
