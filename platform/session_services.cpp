/*
 * Connects the program to the user's session on Linux: base folders, a start-up lock, a socket by
 * which a second copy passes its arguments to the first, file reading and writing, and the
 * autostart entry. The lock file and the socket both live in runtimeDirectory(), and the lock must
 * be held around SingleInstance::handOverOrListen() so that two starting copies do not both decide
 * to listen. Once listening, the GLib main loop calls onConnection(), which checks the peer and
 * lets readHandOver() pass the message on. XdgAutostart builds on configHome() and the file
 * helpers, and its state is the entry on disk.
 */
#include "session_services.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "json.h"

namespace tovimar::platform {

namespace {
std::string osError(int code) { return std::strerror(code); }

// A relative value is treated as if the variable were unset, so the folders built from it do not
// depend on the working directory.
std::optional<std::string> absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v && v[0] == '/') return std::string(v);
  return std::nullopt;
}

// With XDG_CONFIG_HOME unset and HOME=/home/u, configHome() gives /home/u/.config. The folder is
// not created here.
Result<std::string> underHome(const char* xdg, const char* fallback) {
  if (auto v = absoluteEnv(xdg)) return *v;
  auto home = absoluteEnv("HOME");
  if (!home) return err(std::string("neither ") + xdg + " nor HOME is an absolute path");
  return *home + "/" + fallback;
}
}  // namespace

Status makeDirectories(const std::string& path) {
  if (path.empty()) return err("empty folder path");
  std::string current;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Starting one past the last slash skips the leading one: "/a/b" creates "/a", then, once no
    // slash is left, the full "/a/b".
    pos = path.find('/', pos + 1);
    current = path.substr(0, pos);
    if (current.empty()) continue;
    if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST)
      return err("cannot create " + current + ": " + osError(errno));
  }
  // EEXIST is also what mkdir reports for a plain file, so the end result is checked. stat follows
  // links, so a link to a folder is accepted.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return err(path + " is not a folder");
  return {};
}

Result<std::string> configHome() { return underHome("XDG_CONFIG_HOME", ".config"); }
Result<std::string> dataHome() { return underHome("XDG_DATA_HOME", ".local/share"); }
Result<std::string> cacheHome() { return underHome("XDG_CACHE_HOME", ".cache"); }

Result<std::string> runtimeDirectory() {
  std::string dir;
  if (auto v = absoluteEnv("XDG_RUNTIME_DIR")) {
    dir = *v;
  } else {
    dir = "/tmp/tovimar-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      return err("cannot create " + dir + ": " + osError(errno));
    // mkdir may have met an existing folder, so its owner and mode are checked. lstat does not
    // follow a link, which therefore fails as not a folder; mode 0755 fails because 0755 & 0077 is
    // 0055.
    struct stat st{};
    // A folder of someone else's, or one others may write to, is not ours to trust.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
      return err(dir + " is not a private folder of this user");
  }
  return dir;
}

// ---- start-up lock ----

Result<StartupLock> StartupLock::acquire(const std::string& name) {
  auto dir = runtimeDirectory();
  if (!dir) return err(dir.error());
  std::string path = *dir + "/" + name + ".lock";
  // The lock belongs to the open file, so a child program inheriting the descriptor could keep it
  // held after release; O_CLOEXEC prevents that. The file itself stays on disk, and its existence
  // does not mean that it is locked.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return err(path + ": " + osError(errno));
  // Waits until another holder lets go; a signal merely restarts the wait.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Saved because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return err(osError(e));
  }
  return StartupLock(fd);
}

void StartupLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  // Marks the lock as given up, so a second release() does nothing instead of closing a descriptor
  // number that may have been reused.
  fd_ = -1;
}

// ---- single instance ----

namespace {
struct Listener {
  int fd;
  std::function<void(SecondInstance)> onSecond;
};

void readHandOver(int client, const std::function<void(SecondInstance)>& onSecond) {
  // The message is one JSON line, bounded in size; a peer that sends junk is ignored.
  std::string data;
  char buffer[4096];
  // Ends at a newline, a closed connection, an error or the receive timeout. The size is tested
  // before each read, so data can pass 1 MiB by less than one buffer.
  while (data.size() < (1u << 20)) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.find('\n') != std::string::npos) break;
  }
  ::close(client);
  SecondInstance second;
  try {
    // Without a newline find gives npos and the whole of data is parsed, so a complete message
    // whose line end never came still counts.
    auto message = Json::parse(data.substr(0, data.find('\n')));
    for (const auto& a : message.at("args")) second.args.push_back(a.get<std::string>());
    second.cwd = message.at("cwd").get<std::string>();
  } catch (const std::exception&) {
    return;
  }
  onSecond(std::move(second));
}

gboolean onConnection(gint fd, GIOCondition, gpointer data) {
  auto* listener = static_cast<Listener*>(data);
  int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  // Each path returns G_SOURCE_CONTINUE; G_SOURCE_REMOVE would end the watch, and later copies
  // would no longer be heard.
  if (client < 0) return G_SOURCE_CONTINUE;
  // Only a copy run by the same user may hand over.
  struct ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
    ::close(client);
    return G_SOURCE_CONTINUE;
  }
  // The read runs on the main loop, so a silent peer would freeze it; each recv gives up after two
  // seconds.
  struct timeval tv{2, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  readHandOver(client, listener->onSecond);
  return G_SOURCE_CONTINUE;
}
}  // namespace

// Answers true when a running copy took the connection, so the caller is the second one, and false
// when this process is now the listener. onSecond is kept only in the latter case.
Result<bool> SingleInstance::handOverOrListen(const std::string& name,
                                               const std::vector<std::string>& args,
                                               std::function<void(SecondInstance)> onSecond) {
  auto dir = runtimeDirectory();
  if (!dir) return err(dir.error());
  std::string path = *dir + "/" + name + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The comparison uses >= because the terminating zero, copied by the + 1 below, needs a place
  // too.
  if (path.size() >= sizeof addr.sun_path) return err("socket path too long: " + path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return err(osError(errno));
  // A socket file alone proves nothing, as it outlives its process; a successful connect shows
  // that a copy is listening.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    char cwd[PATH_MAX];
    Json message{{"args", args}, {"cwd", ::getcwd(cwd, sizeof cwd) ? cwd : ""}};
    // dump() escapes line breaks inside strings, so the first raw newline is the end of the
    // message for the reader.
    std::string text = message.dump() + "\n";
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      // With MSG_NOSIGNAL a peer that closed early gives an error here instead of a SIGPIPE, which
      // would end the process.
      ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
  }
  // Nobody listens: a stale socket of a copy that died is removed. The start-up lock is held,
  // so no other copy is between this check and the bind.
  ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    int e = errno;
    ::close(fd);
    return err("cannot listen on " + path + ": " + osError(e));
  }
  auto* listener = new Listener{fd, std::move(onSecond)};  // lives as long as the process
  // The watch is on the default main context, so onSecond runs in that loop and not before it is
  // running.
  g_unix_fd_add(fd, G_IO_IN, onConnection, listener);
  return false;
}

// ---- files ----

Result<std::string> readWholeFile(const std::string& path) {
  // Opened without blocking and read only when it is a regular file: a FIFO or a device at the
  // path would otherwise hold the caller (start-up, for the state file) for good.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return err(path + ": " + osError(errno));
  struct stat st{};
  // Checks the descriptor rather than the path, so the file examined is the one that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int e = errno;
    ::close(fd);
    return err(path + ": " + (S_ISREG(st.st_mode) ? osError(e) : std::string("not a regular file")));
  }
  std::string out;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return err(path + ": " + osError(e));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Writes a temporary file in the same folder, then renames it over the target. Being on one file
// system, the rename replaces the old file in a single step, so a reader sees the old content or
// the new, never a part. Each failure after creation removes the temporary file and leaves the
// target as it was.
Status writeFileAtomically(const std::string& path, const std::string& content) {
  // A temporary name of its own for every write: whatever an earlier write left behind (a
  // temporary file, a link, a folder) never stands in the way of the next one.
  std::string temp = path + ".tmp-XXXXXX";
  // Fills the X characters in place, so temp holds the real name from here on. The file is created
  // with mode 0600, and the target has that mode after the rename.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return err(path + ": " + osError(errno));
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return err(path + ": " + osError(e));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // empty or partial file. The first error is kept, and close runs either way.
  int e = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) {
    ::unlink(temp.c_str());
    return err(path + ": " + osError(e));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return err(path + ": " + osError(e));
  }
  return {};
}

Result<std::string> currentExecutable() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return err("cannot resolve the running executable: " + osError(errno));
  // readlink adds no terminating zero, so the length comes from its result.
  return std::string(buffer, static_cast<std::size_t>(n));
}

// ---- launch at login ----

XdgAutostart::XdgAutostart(std::string name, std::string executable, std::vector<std::string> args)
    : name_(std::move(name)), executable_(std::move(executable)), args_(std::move(args)) {}

Result<std::string> XdgAutostart::entryPath() const {
  auto home = configHome();
  if (!home) return err(home.error());
  return *home + "/autostart/" + name_ + ".desktop";
}

namespace {
// Quotes one argument of an Exec line (desktop entry rules), then escapes for the file format.
std::string execArgument(const std::string& arg) {
  // Two passes, because the file format's own escaping is undone before the Exec quoting is read.
  // The argument a$b becomes "a\$b" in the first pass and "a\\$b" in the second; a single
  // backslash ends up as four. A percent sign is doubled so that it is not read as a field code.
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '%') escaped += "%%";
    else if (c == '\n') escaped += "\\n";
    else escaped += c;
  }
  return escaped;
}
}  // namespace

std::string XdgAutostart::entryText() const {
  std::string exec = execArgument(executable_);
  for (const auto& a : args_) exec += " " + execArgument(a);
  return "[Desktop Entry]\nType=Application\nName=" + name_ + "\nExec=" + exec +
         "\nX-GNOME-Autostart-enabled=true\nTerminal=false\n";
}

Result<bool> XdgAutostart::isEnabled() {
  auto path = entryPath();
  if (!path) return err(path.error());
  if (::access(path->c_str(), F_OK) != 0) {
    // No file, or no autostart folder, simply means disabled; other errors, such as a denied
    // folder, are reported.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return err(*path + ": " + osError(errno));
  }
  auto text = readWholeFile(*path);
  if (!text) return err(text.error());
  // An entry switched off by the desktop's own settings counts as disabled.
  if (text->find("\nHidden=true") != std::string::npos ||
      text->find("\nX-GNOME-Autostart-enabled=false") != std::string::npos)
    return false;
  return true;
}

// Rewrites the entry whole, so one that was switched off through Hidden or the GNOME key is on
// again afterwards.
Status XdgAutostart::enable() {
  auto path = entryPath();
  if (!path) return err(path.error());
  auto dir = path->substr(0, path->rfind('/'));
  if (auto made = makeDirectories(dir); !made) return made;
  return writeFileAtomically(*path, entryText());
}

Status XdgAutostart::disable() {
  auto path = entryPath();
  if (!path) return err(path.error());
  // An entry that is already gone counts as success, so disabling twice is fine.
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) return err(*path + ": " + osError(errno));
  return {};
}

}  // namespace tovimar::platform
