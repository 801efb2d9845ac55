#include "update_fixtures.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fakes.h"
#include "platform/http_client.h"

extern char** environ;

namespace tovimar::test {

namespace fs = std::filesystem;
using platform::Json;

namespace {
const std::string kSource = TOVIMAR_SOURCE_DIR;

pid_t spawnWithPipe(const std::vector<std::string>& argv, int* readFd) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("could not start " + argv[0]);
  }
  *readFd = pipeFds[0];
  return pid;
}

std::string readLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}
}  // namespace

int runProgram(const std::vector<std::string>& argv, std::string* output) {
  int fd = -1;
  pid_t pid = spawnWithPipe(argv, &fd);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string base64(const std::string& bytes) { return platform::base64Encode(bytes); }

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tovimar-update-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}
std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
  return out;
}

RouteServer::RouteServer(const std::string& folder, const std::string& name, const std::string& cert,
                         const std::string& key)
    : scheme_(cert.empty() ? "http" : "https"), routes_(folder + "/" + name + "-routes.json"),
      log_(folder + "/" + name + "-log.jsonl") {
  writeFile(routes_, "{}");
  writeFile(log_, "");
  std::vector<std::string> argv = {"python3", kSource + "/tests/updates/route_server.py", "--routes", routes_,
                                   "--log", log_, "--lifetime", "300"};
  if (!cert.empty()) argv.insert(argv.end(), {"--cert", cert, "--key", key});
  int fd = -1;
  pid_ = spawnWithPipe(argv, &fd);
  port_ = std::atoi(readLine(fd).c_str());
  ::close(fd);
  if (port_ <= 0) throw std::runtime_error("the route server did not start");
}
RouteServer::~RouteServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}
std::string RouteServer::url(const std::string& path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}
void RouteServer::setRoutes(const Json& routes) {
  // Replaced in one step: the server reads the file on every request.
  writeFile(routes_ + ".tmp", routes.dump());
  fs::rename(routes_ + ".tmp", routes_);
}
std::vector<Json> RouteServer::log() const {
  std::vector<Json> out;
  std::istringstream in(readFile(log_));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(Json::parse(line));
  return out;
}
int RouteServer::connections() const {
  int n = 0;
  for (const auto& e : log()) n += e.contains("connection");
  return n;
}
int RouteServer::requests(const std::string& path) const {
  int n = 0;
  for (const auto& e : log()) n += e.value("path", "") == path;
  return n;
}

UpdateFixture::UpdateFixture() {
  if (runProgram({kSource + "/tests/updates/make-test-ca", dir.path()}) != 0)
    throw std::runtime_error("could not create the test certificate authority");
  caFile = dir / "ca.pem";
  certFile = dir / "server.pem";
  keyFile = dir / "server.key";
  auto [pub, sec] = newKey("release");
  publicKey = pub;
  secretKey = sec;
  marker = dir / "installer-ran";
  installer = dir / "installer.sh";
  writeFile(installer, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + marker + ".tmp'\nmv '" + marker + ".tmp' '" +
                           marker + "'\n");
  signature = sign(installer);
}

std::pair<std::string, std::string> UpdateFixture::newKey(const std::string& name) const {
  std::string pub = dir / (name + ".pub"), sec = dir / (name + ".key");
  if (runProgram({"minisign", "-G", "-f", "-W", "-p", pub, "-s", sec}) != 0)
    throw std::runtime_error("minisign could not make a key");
  return {base64(readFile(pub)), sec};
}

std::string UpdateFixture::sign(const std::string& file, bool legacy, const std::string& secret) const {
  std::string sig = file + ".minisig";
  std::vector<std::string> argv = {"minisign", "-S", "-s", secret.empty() ? secretKey : secret, "-m", file, "-x", sig};
  if (legacy) argv.push_back("-l");
  if (runProgram(argv) != 0) throw std::runtime_error("minisign could not sign");
  return base64(readFile(sig));
}

std::vector<std::string> UpdateFixture::waitForMarker() const {
  for (int i = 0; i < 200; ++i) {
    if (fs::exists(marker)) {
      std::vector<std::string> lines;
      std::istringstream in(readFile(marker));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

}  // namespace tovimar::test
