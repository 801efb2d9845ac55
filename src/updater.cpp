/*
 * Decides whether a release manifest offers a newer version, then fetches, verifies and starts its
 * installer. check turns the manifest into an UpdateRelease, or into an empty optional when there
 * is nothing newer; downloadAndInstall takes that release through a private folder, the signature
 * check and a detached process. Its order matters: the file is finished and closed before it is
 * verified, and verified before it is started. PrivateDownload owns the folder throughout and
 * deletes it on every early return.
 */
#include "updater.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "update_http.h"
#include "update_signature.h"
#include "update_version.h"

// Handed to posix_spawn, so the installer inherits this process's environment.
extern char** environ;

namespace tovimar {

using platform::err;
using platform::Json;
using platform::Result;
using platform::Status;

const char* updaterTarget() {
#if defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-x86_64";
#endif
}

Result<std::string> urlScheme(const std::string& text) {
  CURLU* url = curl_url();
  if (!url) return err("the URL parser could not start");
  // The flag lets schemes libcurl does not support parse too, so callers can refuse them with
  // their own HTTPS message instead of a parser error.
  CURLUcode rc = curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) {
    curl_url_cleanup(url);
    return err(curl_url_strerror(rc));
  }
  char* scheme = nullptr;
  rc = curl_url_get(url, CURLUPART_SCHEME, &scheme, 0);
  // Copies the scheme before curl_free releases libcurl's string. curl_free accepts null, so the
  // failure path needs no branch of its own.
  std::string out = rc == CURLUE_OK && scheme ? scheme : "";
  curl_free(scheme);
  curl_url_cleanup(url);
  if (rc != CURLUE_OK) return err(curl_url_strerror(rc));
  return out;
}

Updater::Updater(const Json& settings, std::string endpoint, std::string runningVersion, UpdaterOptions options)
    : endpoint_(std::move(endpoint)), runningVersion_(std::move(runningVersion)), options_(std::move(options)) {
  // A key in the options wins over the settings. With neither, the constructor still succeeds and
  // the missing key shows up as an error from downloadAndInstall's signature step.
  if (options_.publicKey) publicKey_ = *options_.publicKey;
  else if (settings.is_object() && settings.contains("pubkey") && settings["pubkey"].is_string())
    publicKey_ = settings["pubkey"].get<std::string>();
}

namespace {

// `where` opens the error text, as in "the release manifest has no text `url`". A value of another
// type is reported like a missing one.
Result<std::string> stringField(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return err(where + " has no text `" + key + "`");
  return it->get<std::string>();
}

}  // namespace

Result<std::optional<UpdateRelease>> Updater::check(const Json& manifest) const {
  if (!manifest.is_object()) return err("the release manifest is not an object");
  auto version = stringField(manifest, "version", "the release manifest");
  if (!version) return err(version.error());
  UpdateRelease release;
  release.version = *version;
  auto offered = parseSemanticVersion(release.version);
  if (!offered) return err("the release version \"" + release.version + "\" is not a semantic version");
  auto running = parseSemanticVersion(runningVersion_);
  if (!running) return err("the running version \"" + runningVersion_ + "\" is not a semantic version");
  // An equal or older version is a success with no release. This comes before the installer fields
  // are read, so an old manifest lacking this platform's entry is not an error.
  if (compareSemanticVersions(*offered, *running) <= 0) return std::optional<UpdateRelease>{};

  // Once `platforms` is present it alone decides: a missing entry for this target is an error, and
  // a top-level `url` is not used as a fallback.
  if (manifest.contains("platforms")) {
    const Json& platforms = manifest["platforms"];
    if (!platforms.is_object()) return err("the release manifest's `platforms` is not an object");
    auto entry = platforms.find(updaterTarget());
    if (entry == platforms.end() || !entry->is_object())
      return err(std::string("the release has no installer for ") + updaterTarget());
    std::string where = std::string("the release entry for ") + updaterTarget();
    auto url = stringField(*entry, "url", where);
    if (!url) return err(url.error());
    auto signature = stringField(*entry, "signature", where);
    if (!signature) return err(signature.error());
    release.url = *url;
    release.signature = *signature;
  } else {
    auto url = stringField(manifest, "url", "the release manifest");
    if (!url) return err(url.error());
    auto signature = stringField(manifest, "signature", "the release manifest");
    if (!signature) return err(signature.error());
    release.url = *url;
    release.signature = *signature;
  }
  // Both manifest forms: the installer only ever comes over HTTPS.
  auto scheme = urlScheme(release.url);
  if (!scheme) return err(scheme.error());
  if (*scheme != "https") return err("the installer address must use HTTPS");

  return std::optional<UpdateRelease>{std::move(release)};
}

namespace {

// Takes the first usable choice: the option, then XDG_RUNTIME_DIR, then TMPDIR, then /tmp. A
// variable counts only if it is an absolute path to an existing directory; the option is taken as
// given.
std::string downloadRoot(const UpdaterOptions& options) {
  if (options.downloadRoot) return *options.downloadRoot;
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') {
      struct stat st{};
      if (::stat(v, &st) == 0 && S_ISDIR(st.st_mode)) return v;
    }
  }
  return "/tmp";
}

// A private folder (0700) and its one file, removed on destruction unless kept.
class PrivateDownload {
 public:
  Status create(const std::string& root) {
    std::string pattern = root + "/tovimar-update-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and creates
    // the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) return err(std::string("could not create the download folder: ") + std::strerror(errno));
    // Set before the file is opened, so the destructor removes the folder even when that open
    // fails.
    folder_ = pattern;
    // Fixed name: nothing of the address reaches the file system.
    path_ = folder_ + "/tovimar-installer";
    // O_EXCL insists on creating the file. It is not executable until finish changes its mode.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return err(std::string("could not create the installer file: ") + std::strerror(errno));
    return {};
  }
  ~PrivateDownload() {
    closeFile();
    if (!keep_ && !folder_.empty()) {
      std::error_code ec;
      // The error_code overload keeps a failed removal from throwing out of the destructor.
      std::filesystem::remove_all(folder_, ec);
    }
  }
  bool write(std::string_view bytes) {
    // write may take only part of the bytes, so the loop drops what was written and goes on; an
    // interrupted call is retried.
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Makes the file executable, flushes it and closes it. The close must come before the start,
  // since Linux refuses to execute a file that is open for writing (ETXTBSY).
  Status finish() {
    if (::fchmod(fd_, 0700) != 0 || ::fsync(fd_) != 0) return err(std::string("could not finish the installer file: ") + std::strerror(errno));
    closeFile();
    return {};
  }
  void keep() { keep_ = true; }
  const std::string& path() const { return path_; }

 private:
  void closeFile() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the descriptor as gone, so the destructor does not close it a second time after
    // finish.
    fd_ = -1;
  }
  std::string folder_, path_;
  int fd_ = -1;
  bool keep_ = false;
};

// Starts the installer with no shell and the fixed argument list, in a session of its own,
// its standard streams on /dev/null.
Status spawnInstaller(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // The new session detaches the installer from this process's terminal. The signal flags make the
  // two sets below take effect; without them a blocked mask or ignored signals would carry over
  // into the installer.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // argv needs writable char pointers, hence these copies, which must live until posix_spawn
  // returns.
  std::string arg0 = path, passive = "--passive";
  char* argv[] = {arg0.data(), passive.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so the text comes from rc and not from errno.
  if (rc != 0) return err(std::string("could not start the installer: ") + std::strerror(rc));
  return {};
}

}  // namespace

Status Updater::downloadAndInstall(const UpdateRelease& release, const std::function<void(int)>& exitProcess) const {
  // Repeats the scheme test of check, because a caller can pass a release that check did not
  // produce.
  auto scheme = urlScheme(release.url);
  if (!scheme) return err(scheme.error());
  if (*scheme != "https") return err("the installer address must use HTTPS");

  PrivateDownload download;
  if (auto s = download.create(downloadRoot(options_)); !s) return s;
  bool writeFailed = false;
  HttpsGet get;
  get.url = release.url;
  get.headers = {"Accept: application/octet-stream"};
  get.caFile = options_.caFile;
  // By default 2^30 bytes; 0 would mean no cap.
  get.maxBodyBytes = options_.maxInstallerBytes;
  // Returning false ends the transfer. The flag records that the disk was the cause, which the
  // outcome alone would show as a general transfer failure.
  get.sink = [&](std::string_view bytes) {
    if (!download.write(bytes)) writeFailed = true;
    return !writeFailed;
  };
  HttpsOutcome out = httpsGet(get);
  // The checks go from the most specific cause to the most general. A bad status comes first, so a
  // 404 is reported as "404 Not Found" whatever became of its body; the incomplete transfer comes
  // last, as it also covers the other cases.
  if (out.statusKnown && (out.status < 200 || out.status > 299))
    return err("Download request failed with status: " + statusWithReason(out.status, out.reason));
  if (writeFailed) return err(std::string("could not write the installer: ") + std::strerror(errno));
  if (out.overCap)
    return err("the installer is larger than " + std::to_string(options_.maxInstallerBytes) + " bytes");
  if (!out.complete) return err("the installer download failed: " + out.error);
  if (auto s = download.finish(); !s) return s;

  if (auto s = verifyMinisignFile(publicKey_, release.signature, download.path()); !s) return s;
  if (auto s = spawnInstaller(download.path()); !s) return s;
  // The installer runs from the file: it stays.
  download.keep();
  // Called only after the installer has started and its folder is marked to stay. If the callback
  // returns, the caller gets a success.
  exitProcess(0);
  return {};
}

}  // namespace tovimar
