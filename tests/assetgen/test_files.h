// Helpers shared by the asset-table tests: reading files and asking openssl for a CSP hash.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tovimar::test {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// "'sha256-<Base64>'" as `openssl dgst -sha256 -binary | base64` computes it for the bytes.
inline std::string opensslCspHash(const std::string& bytes) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("tovimar-hash-" + std::to_string(::getpid()) + "-" + std::to_string(std::hash<std::string>{}(bytes)));
  std::ofstream(file, std::ios::binary) << bytes;
  const std::string command = "openssl dgst -sha256 -binary '" + file.string() + "' | base64 -w0";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run openssl");
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  std::filesystem::remove(file);
  return "'sha256-" + out + "'";
}

}  // namespace tovimar::test
