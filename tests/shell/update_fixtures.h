// Loopback fixtures of the update tests: a test certificate authority made at test time, an
// HTTPS server and a plain HTTP server scripted per route, minisign keys and signatures made
// by the minisign tool, and an installer script that records its arguments.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/json.h"

namespace tovimar::test {

// Runs a program (no shell) and returns its exit status; its output goes to `output` if given.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

class RouteServer {
 public:
  // An HTTPS server when cert and key are given, else plain HTTP.
  RouteServer(const std::string& folder, const std::string& name, const std::string& cert = "",
              const std::string& key = "");
  ~RouteServer();
  std::string url(const std::string& path) const;
  void setRoutes(const platform::Json& routes);
  std::vector<platform::Json> log() const;
  int connections() const;
  int requests(const std::string& path) const;

 private:
  std::string scheme_, routes_, log_;
  int port_ = 0;
  pid_t pid_ = -1;
};

struct UpdateFixture {
  TempDir dir;
  std::string caFile, certFile, keyFile;
  std::string publicKey;   // base64 of the minisign public-key file
  std::string secretKey;   // path of the secret key
  std::string marker;      // written by the installer with its arguments
  std::string installer;   // the signed installer script
  std::string signature;   // base64 of its .minisig file

  UpdateFixture();
  // Signs a file with the fixture's key (or another), as base64 of the .minisig file.
  std::string sign(const std::string& file, bool legacy = false, const std::string& secret = "") const;
  // A new key pair in the fixture folder: {public key base64, secret key path}.
  std::pair<std::string, std::string> newKey(const std::string& name) const;
  // Waits up to ten seconds for the marker; its lines, or nothing.
  std::vector<std::string> waitForMarker() const;
};

std::string base64(const std::string& bytes);

}  // namespace tovimar::test
