// Services facing the user's session: the start-up lock that serialises two copies'
// start-ups, the single-instance hand-over, and launch at login as an XDG autostart entry.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.h"
#include "services.h"

namespace tovimar::platform {

// The user's runtime folder ($XDG_RUNTIME_DIR, else a private folder under /tmp), created 0700.
Result<std::string> runtimeDirectory();
// $XDG_CONFIG_HOME when absolute, else $HOME/.config.
Result<std::string> configHome();
Result<std::string> dataHome();
Result<std::string> cacheHome();
// Creates a folder and its missing parents (0700 for new ones).
Status makeDirectories(const std::string& path);

// An exclusive lock on a file named after `name`. The kernel drops it when its holder dies,
// so a copy that died while holding it never blocks the next one.
class StartupLock {
 public:
  static Result<StartupLock> acquire(const std::string& name);
  StartupLock(StartupLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  StartupLock& operator=(StartupLock&&) = delete;
  ~StartupLock() { release(); }
  void release();

 private:
  explicit StartupLock(int fd) : fd_(fd) {}
  int fd_;
};

// The single-instance endpoint: a Unix socket in the runtime folder.
struct SecondInstance {
  std::vector<std::string> args;
  std::string cwd;
};

class SingleInstance {
 public:
  // Either hands args and cwd to a running copy (answer true: the caller ends with 0), or
  // becomes the running copy and listens (answer false).
  static Result<bool> handOverOrListen(const std::string& name, const std::vector<std::string>& args,
                                       std::function<void(SecondInstance)> onSecond);
};

// The autostart entry "<name>.desktop" in $XDG_CONFIG_HOME/autostart, starting `executable`.
class XdgAutostart final : public LaunchAtLogin {
 public:
  XdgAutostart(std::string name, std::string executable, std::vector<std::string> args);
  Result<bool> isEnabled() override;
  Status enable() override;
  Status disable() override;
  Result<std::string> entryPath() const;
  std::string entryText() const;

 private:
  std::string name_, executable_;
  std::vector<std::string> args_;
};

// The running executable's full path.
Result<std::string> currentExecutable();

// Writes a file through a temporary file in the same folder and an atomic rename.
Status writeFileAtomically(const std::string& path, const std::string& content);
Result<std::string> readWholeFile(const std::string& path);

}  // namespace tovimar::platform
