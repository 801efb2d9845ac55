#include "fakes.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tovimar::test {

TempConfigHome::TempConfigHome() {
  if (const char* v = std::getenv("XDG_CONFIG_HOME")) previous_ = v;
  std::string pattern = (std::filesystem::temp_directory_path() / "tovimar-test-XXXXXX").string();
  path_ = ::mkdtemp(pattern.data());
  ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
}

TempConfigHome::~TempConfigHome() {
  if (previous_) ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace tovimar::test
