/*
 * Runs HTTP requests for a window through named operations, each answered by a responder. A
 * request is opened under a new id, sent once, read chunk by chunk, and can be cancelled on the
 * way. Sending starts a blocking worker that drives libcurl; the worker and the calling side meet
 * in a shared transfer record, whose mutex and condition variable guard the handover of head, body
 * chunks and end. Redirects are followed by hand, with a new libcurl handle per hop, so that each
 * new address passes the grant check first.
 */
#include "http_client.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "ipc.h"

namespace tovimar::platform {

namespace {
// 8u << 20 is 8,388,608 bytes. The limit is tested before a chunk is added, so the buffer can
// exceed it by up to one chunk.
constexpr std::size_t kMaxBuffered = 8u << 20;  // body bytes read ahead of the page
constexpr int kMaxRedirects = 20;
constexpr const char* kFetch = "plugin:http|fetch";

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool isToken(const std::string& s) {
  // all_of is true for an empty range, so an empty method or header name has to be refused here.
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
  });
}

// A CR or LF inside a value would end the header line early, and the rest would be sent as a line
// of its own.
bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Scheme, host and port together, so a move from http to https on one host counts as a change of
// origin. An address that does not parse gives an empty string, which never equals the result for
// one that does.
std::string originOf(const std::string& url) {
  auto parsed = parseHttpUrl(url);
  if (!parsed) return {};
  return parsed->scheme + "://" + parsed->host + ":" + std::to_string(parsed->port);
}

std::once_flag curlInit;
}  // namespace

// State shared by the worker and the calling side. window and request are filled before the
// transfer is entered in the map and only read afterwards, so they need no lock; the other fields
// are used under mutex. This mutex and the client's mutex_ are never held together.
struct HttpClient::Transfer {
  std::string window;
  HttpRequestSpec request;

  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool cancelled = false;
  bool headersReady = false;
  bool finished = false;
  std::string error;
  long status = 0;
  std::string statusText;
  std::string finalUrl;
  std::vector<std::pair<std::string, std::string>> headers;
  std::deque<std::string> chunks;
  // Sum of the sizes in chunks; both must change under the same lock.
  std::size_t buffered = 0;
  std::shared_ptr<Responder> pendingSend;
  // Set only while chunks is empty, and onBody then answers it directly instead of queueing, so a
  // waiting read never overtakes buffered data.
  std::shared_ptr<Responder> pendingRead;
  // Per hop
  bool following = false;

  // The caller must hold the mutex. Headers go out as a list of pairs rather than an object, which
  // keeps their order and repeated names such as Set-Cookie.
  Json head() const {
    Json list = Json::array();
    for (const auto& [k, v] : headers) list.push_back(Json::array({k, v}));
    return Json{{"status", status}, {"statusText", statusText}, {"url", finalUrl}, {"headers", list}};
  }
};

namespace {

using Transfer = HttpClient::Transfer;

bool isRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Gives the first match; name must already be in lower case, since only the stored key is folded.
std::optional<std::string> headerValue(const Transfer& t, const std::string& name) {
  for (const auto& [k, v] : t.headers)
    if (lower(k) == name) return v;
  return std::nullopt;
}

// libcurl calls this once per header line, including the empty line that closes a block. Returning
// anything but the full byte count would abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::unique_lock<std::mutex> lock(t->mutex);
  if (line.rfind("HTTP/", 0) == 0) {
    // Interim answers and each redirect hop write to the same transfer, so a new status line
    // discards the headers of the block before it.
    t->headers.clear();
    auto space = line.find(' ');
    // For "HTTP/1.1 200 OK" the first space is at 8, so the number is read from position 9 and the
    // reason after the space at 12. Without a reason the text stays empty.
    t->status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
    auto reason = line.find(' ', space + 1);
    t->statusText = reason == std::string::npos ? "" : line.substr(reason + 1);
    return size * count;
  }
  if (!line.empty()) {
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      // For a blank value find_first_not_of gives npos, and the erase then clears the whole
      // string.
      value.erase(0, value.find_first_not_of(" \t"));
      t->headers.emplace_back(line.substr(0, colon), value);
    }
    return size * count;
  }
  // The end of a header block: interim answers and redirects being followed are not the answer.
  if (t->status < 200) return size * count;
  // A redirect status without a Location header is not followed; it goes to the page as an
  // ordinary answer.
  if (isRedirect(t->status) && headerValue(*t, "location")) {
    t->following = true;
    return size * count;
  }
  t->headersReady = true;
  if (t->pendingSend) {
    // Moving the pointer out leaves pendingSend null, so finish cannot answer the same send again.
    // The lock is released before the responder runs.
    auto send = std::move(t->pendingSend);
    Json answer = t->head();
    lock.unlock();
    send->resolve(answer);
  }
  return size * count;
}

// Runs on the worker thread. Blocking here stops libcurl from reading on, which is how a slow page
// slows the transfer down.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::unique_lock<std::mutex> lock(t->mutex);
  if (t->following) return size * count;  // the body of a redirect is dropped
  // Back-pressure: the transfer waits while the page has not read what it was given.
  t->changed.wait(lock, [t] { return t->cancelled || t->buffered < kMaxBuffered || t->pendingRead; });
  // A count other than the one given makes libcurl abort, so perform reaches finish with an error.
  if (t->cancelled) return 0;
  std::string chunk(data, size * count);
  if (t->pendingRead) {
    auto read = std::move(t->pendingRead);
    lock.unlock();
    read->resolve(base64Encode(chunk));
    return size * count;
  }
  t->buffered += chunk.size();
  t->chunks.push_back(std::move(chunk));
  return size * count;
}

// libcurl calls this during the transfer even when no data arrives, so a cancel also takes effect
// while connecting or waiting for the head. A nonzero result aborts.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  std::lock_guard<std::mutex> lock(t->mutex);
  return t->cancelled ? 1 : 0;
}

// Marks the end and answers whatever send or read is still waiting. Chunks already buffered stay
// for later reads.
void finish(Transfer& t, std::string error) {
  std::unique_lock<std::mutex> lock(t.mutex);
  t.finished = true;
  t.error = std::move(error);
  auto send = std::move(t.pendingSend);
  auto read = std::move(t.pendingRead);
  // A cancel shows up in libcurl as an aborted callback or a write error, so the flag takes
  // precedence over that text.
  std::string message = t.cancelled ? "the request was cancelled" : t.error;
  lock.unlock();
  t.changed.notify_all();
  if (send) send->reject(message.empty() ? "the server sent no answer" : message);
  if (read) {
    // A waiting read implies an empty buffer, so null can mark the end here without losing data.
    if (message.empty()) read->resolve(nullptr);
    else read->reject(message);
  }
}

// Runs the whole request on the worker, one pass per hop. Method, headers and body are copied
// because redirects may change them for the next hop.
void perform(Transfer& t, const GrantTable& grants) {
  std::string url = t.request.url;
  std::string method = t.request.method;
  auto headers = t.request.headers;
  std::optional<std::string> body = t.request.body;
  for (int hop = 0;; ++hop) {
    // Hop 0 is the request itself, so hop 20 is the twentieth redirect and still runs; hop 21 is
    // refused.
    if (hop > kMaxRedirects) return finish(t, "too many redirects");
    // The first address was already checked when the request was opened.
    if (hop > 0) {
      // Every address the request reaches is checked, redirects included.
      if (auto allowed = grants.checkHttp(kFetch, t.window, true, url); !allowed) return finish(t, allowed.error());
    }
    CURL* curl = curl_easy_init();
    if (!curl) return finish(t, "cannot start an HTTP transfer");
    char errorText[CURL_ERROR_SIZE] = "";
    curl_slist* list = nullptr;
    for (const auto& [k, v] : headers) list = curl_slist_append(list, (k + ": " + v).c_str());
    // libcurl adds neither of these unless asked; an empty value suppresses its own.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // With libcurl following by itself, the grant check and the header filtering between hops
    // would be bypassed.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for timeouts, which do not work well with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, t.request.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Progress reporting is off by default, and onProgress would not be called without this.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (method == "HEAD") {
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (body) {
      // libcurl keeps this pointer without copying, so body must stay unchanged until the transfer
      // ends. The explicit size lets the body contain zero bytes.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      // Setting post fields turns the request into a POST, so a GET with a body needs its method
      // name restored.
      if (method == "GET") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    }
    {
      std::lock_guard<std::mutex> lock(t.mutex);
      t.following = false;
      t.finalUrl = url;
    }
    CURLcode code = curl_easy_perform(curl);
    char* next = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
    // libcurl resolves a relative Location against the current address. The string belongs to the
    // handle, so it is copied before the cleanup.
    std::string location = next ? next : "";
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    bool following;
    long status;
    {
      std::lock_guard<std::mutex> lock(t.mutex);
      following = t.following;
      status = t.status;
    }
    if (code != CURLE_OK) return finish(t, errorText[0] ? errorText : curl_easy_strerror(code));
    if (!following) return finish(t, "");
    if (location.empty()) return finish(t, "a redirect without a usable address");
    // Credentials never follow a redirect to another origin.
    if (originOf(location) != originOf(url)) {
      std::erase_if(headers, [](const auto& h) {
        auto name = lower(h.first);
        return name == "authorization" || name == "cookie" || name == "proxy-authorization";
      });
    }
    // A 303 turns everything but HEAD into GET, while 301 and 302 do so only for POST. A PUT
    // answered with 302 is therefore repeated as PUT with its body, and 307 and 308 change
    // nothing.
    if (status == 303 ? method != "HEAD" : ((status == 301 || status == 302) && method == "POST")) {
      method = "GET";
      body.reset();
      // These describe the body that was just dropped.
      std::erase_if(headers, [](const auto& h) {
        auto name = lower(h.first);
        return name == "content-type" || name == "content-length";
      });
    }
    url = location;
  }
}

}  // namespace

HttpClient::HttpClient() {
  // The libcurl setup is global to the process, so it runs once however many clients are created.
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::~HttpClient() = default;

// An id owned by another window gives the same null as an unknown id, so callers cannot tell the
// two apart.
std::shared_ptr<HttpClient::Transfer> HttpClient::find(std::uint64_t rid, const std::string& window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = transfers_.find(rid);
  if (it == transfers_.end() || it->second->window != window) return nullptr;
  return it->second;
}

// Only drops the map's reference; a worker that still runs keeps the transfer alive through its
// own pointer.
void HttpClient::forget(std::uint64_t rid) {
  std::lock_guard<std::mutex> lock(mutex_);
  transfers_.erase(rid);
}

// Returns false for an unknown operation, before the responder is moved, so it is left unanswered.
// True means the operation was dispatched, not that it succeeded.
bool HttpClient::call(App& app, const GrantTable& grants, const std::string& operation, const Json& args,
                      const std::string& window, std::shared_ptr<Responder> responder) {
  using Operation = void (HttpClient::*)(Call&);
  static const std::map<std::string, Operation, std::less<>> operations = {
      {"fetch", &HttpClient::open},
      {"fetch_send", &HttpClient::send},
      {"fetch_read_body", &HttpClient::readBody},
      {"fetch_cancel", &HttpClient::cancel},
      {"fetch_cancel_body", &HttpClient::cancel},
  };
  auto it = operations.find(operation);
  if (it == operations.end()) return false;
  Call call{operation, app, grants, args, window, std::move(responder)};
  (this->*(it->second))(call);
  return true;
}

// On a missing or malformed id this rejects the call itself, so callers simply return on an empty
// result.
std::optional<std::uint64_t> HttpClient::requestId(Call& call) {
  auto rid = unsignedArgument(call.args, "rid");
  if (!rid) {
    call.responder->reject("invalid args for plugin:http|" + call.operation + ": " + rid.error());
    return std::nullopt;
  }
  return *rid;
}

// Opens a request: checks the method, the address against the window's scopes and the headers,
// and answers the new request id. Nothing reaches the network before it is sent.
void HttpClient::open(Call& call) {
  const Json& config = call.args.at("clientConfig");
  HttpRequestSpec spec;
  spec.url = config.at("url").get<std::string>();
  // The contains test must come first, since operator[] on a const Json requires the key to exist.
  if (config.contains("method") && !config["method"].is_null()) spec.method = config["method"].get<std::string>();
  // perform compares the method with upper-case names, so "post" must become "POST" for the
  // redirect rules to apply.
  std::transform(spec.method.begin(), spec.method.end(), spec.method.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  if (!isToken(spec.method)) return call.responder->reject("invalid HTTP method: " + spec.method);
  if (auto allowed = call.grants.checkHttp(kFetch, call.window, true, spec.url); !allowed)
    return call.responder->reject(allowed.error());
  if (config.contains("headers") && config["headers"].is_array()) {
    for (const auto& h : config["headers"]) {
      auto name = h.at(0).get<std::string>();
      auto value = h.at(1).get<std::string>();
      if (!isToken(name) || hasLineBreak(value)) return call.responder->reject("invalid header: " + name);
      spec.headers.emplace_back(name, value);
    }
  }
  if (config.contains("data") && config["data"].is_string()) {
    auto decoded = base64Decode(config["data"].get<std::string>());
    if (!decoded) return call.responder->reject("the request body is not Base64");
    spec.body = std::move(*decoded);
  }
  auto transfer = std::make_shared<Transfer>();
  transfer->window = call.window;
  transfer->request = std::move(spec);
  std::uint64_t rid;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rid = next_++;
    // The entry must exist before the id is answered, because the page may send as soon as it has
    // the id.
    transfers_[rid] = transfer;
  }
  call.responder->resolve(rid);
}

// Starts an opened request on the blocking pool; answered with the head once it arrives.
void HttpClient::send(Call& call) {
  auto rid = requestId(call);
  if (!rid) return;
  auto t = find(*rid, call.window);
  if (!t) return call.responder->reject("no request " + std::to_string(*rid));
  std::unique_lock<std::mutex> lock(t->mutex);
  // cancel erases a request that was never started, so the flag is seen here when the two calls
  // overlap or the transfer had been started before.
  if (t->cancelled) {
    lock.unlock();
    return call.responder->reject("the request was cancelled");
  }
  if (t->started) {
    lock.unlock();
    return call.responder->reject("the request was sent already");
  }
  // Set under the same lock as the test above, so two concurrent sends cannot both start a worker.
  t->started = true;
  t->pendingSend = std::move(call.responder);
  lock.unlock();
  const GrantTable& grants = call.grants;
  // The worker shares ownership of t but holds the grant table only by reference, so the table
  // must outlive the transfer.
  call.app.spawnBlocking([t, &grants]() { perform(*t, grants); });
}

// The next chunk of the body (Base64), null at its end; waits while none is buffered.
void HttpClient::readBody(Call& call) {
  auto rid = requestId(call);
  if (!rid) return;
  auto t = find(*rid, call.window);
  if (!t) return call.responder->reject("no response " + std::to_string(*rid));
  std::unique_lock<std::mutex> lock(t->mutex);
  if (!t->headersReady) {
    lock.unlock();
    return call.responder->reject("the response has not arrived");
  }
  // Buffered chunks are handed out before the end is looked at, so data received before an error
  // or a cancel is still delivered first.
  if (!t->chunks.empty()) {
    std::string chunk = std::move(t->chunks.front());
    t->chunks.pop_front();
    t->buffered -= chunk.size();
    lock.unlock();
    // Wakes onBody, which may be waiting for the buffer to fall below its limit.
    t->changed.notify_all();
    return call.responder->resolve(base64Encode(chunk));
  }
  if (t->finished) {
    std::string error = t->cancelled ? "the request was cancelled" : t->error;
    lock.unlock();
    // The end has been reached, so the id is given up and a further read finds no response.
    forget(*rid);
    if (error.empty()) return call.responder->resolve(nullptr);
    return call.responder->reject(error);
  }
  if (t->pendingRead) {
    lock.unlock();
    return call.responder->reject("a read of this body is in progress");
  }
  t->pendingRead = std::move(call.responder);
  lock.unlock();
  t->changed.notify_all();
}

// Cancels the request or its body; an unknown request id is no failure.
void HttpClient::cancel(Call& call) {
  auto rid = requestId(call);
  if (!rid) return;
  if (auto t = find(*rid, call.window)) {
    std::unique_lock<std::mutex> lock(t->mutex);
    t->cancelled = true;
    // A running transfer keeps its entry, since its worker still has to notice the flag and
    // finish. One that was never sent or has ended is dropped at once.
    bool running = t->started && !t->finished;
    lock.unlock();
    // onBody may be blocked on a full buffer, where onProgress is not called, so it has to be
    // woken to see the flag.
    t->changed.notify_all();
    if (!running) forget(*rid);
  }
  call.responder->resolve(nullptr);
}

std::string base64Encode(std::string_view bytes) {
  // Every started group of three bytes takes four characters: 4 bytes give 4 * (6 / 3) = 8.
  // EVP_EncodeBlock also writes a terminating zero, which lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  // Only padded text is accepted, as the decoder works on whole groups of four.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  std::size_t size = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (!text.empty() && text.back() == '=') --size;
  // "TWE=" decodes to 3 bytes and loses one, leaving "Ma"; "TQ==" loses two, leaving "M".
  if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

}  // namespace tovimar::platform
