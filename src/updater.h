// The updater component: picks this platform's installer from a release manifest, decides
// whether the release is newer than the running version, downloads the installer into a
// private folder, verifies its signature with the configured public key and starts it.
//
// A Tovimar installer on Linux is one self-contained executable file (a self-extracting
// installer) that installs Tovimar for the current user. It is started as
// `<installer> --passive`: it shows its progress and asks nothing. A manifest with `platforms`
// names it under the key "linux-x86_64" (or "linux-aarch64" on 64-bit ARM).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/json.h"
#include "platform/result.h"

namespace tovimar {

// The key of this platform's entry in a manifest's `platforms`.
const char* updaterTarget();

// What only tests give the updater: a certificate authority to trust instead of the system's
// store, a public key in place of the build's, a smaller size cap and another download folder.
// Production passes none of them; nothing in the environment can set them.
struct UpdaterOptions {
  std::optional<std::string> caFile;
  std::optional<std::string> publicKey;
  std::uint64_t maxInstallerBytes = std::uint64_t{1} << 30;
  std::optional<std::string> downloadRoot;
};

struct UpdateRelease {
  std::string version;
  std::string url;
  std::string signature;
};

// The scheme of an absolute address, or the URL parser's error text.
platform::Result<std::string> urlScheme(const std::string& text);

class Updater {
 public:
  // `settings` are the configured updater settings (their `pubkey` is the build's key).
  Updater(const platform::Json& settings, std::string endpoint, std::string runningVersion,
          UpdaterOptions options = {});

  // A release when the manifest's version is greater than the running one; an error for a
  // manifest the updater cannot use.
  platform::Result<std::optional<UpdateRelease>> check(const platform::Json& manifest) const;

  // Downloads, verifies and starts the installer, then calls `exitProcess(0)`. On any failure
  // the download and its folder are removed and nothing runs.
  platform::Status downloadAndInstall(const UpdateRelease& release,
                                      const std::function<void(int)>& exitProcess) const;

  const std::string& endpoint() const { return endpoint_; }

 private:
  std::string publicKey_;
  std::string endpoint_;
  std::string runningVersion_;
  UpdaterOptions options_;
};

}  // namespace tovimar
