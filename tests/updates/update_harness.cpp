// The program with the update tests' trust: their certificate authority and release key, and
// dialogs answered from a file instead of by a person. Built only with the tests.
//
//   tovimar-update-harness --ca FILE --pubkey-file FILE --dialogs FILE --answers FILE [program args]
//
// Each dialog is appended to the dialogs file as one JSON line; its answer is the first line
// of the answers file ("ok" or anything else), read when the dialog shows.
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "startup.h"
#include "update_check.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class FileDialogs final : public tovimar::platform::MessageDialogs {
 public:
  FileDialogs(std::string log, std::string answers) : log_(std::move(log)), answers_(std::move(answers)) {}
  bool show(const tovimar::platform::MessageDialogSpec& spec) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string answer = readAll(answers_);
    answer = answer.substr(0, answer.find('\n'));
    tovimar::platform::Json line = {{"title", spec.title}, {"message", spec.message}, {"ok", spec.okLabel},
                                    {"cancel", spec.cancelLabel ? tovimar::platform::Json(*spec.cancelLabel) : nullptr},
                                    {"answer", answer}};
    std::ofstream(log_, std::ios::app) << line.dump() << "\n";
    return answer == "ok";
  }

 private:
  std::mutex mutex_;
  std::string log_, answers_;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--ca" || a == "--pubkey-file" || a == "--dialogs" || a == "--answers") && i + 1 < argc) {
      options[a] = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  auto services = std::make_shared<tovimar::UpdateServices>();
  if (options.count("--ca")) services->updater.caFile = options["--ca"];
  if (options.count("--pubkey-file")) services->updater.publicKey = readAll(options["--pubkey-file"]);
  if (options.count("--dialogs"))
    services->dialogs = std::make_shared<FileDialogs>(options["--dialogs"], options["--answers"]);
  rest.push_back(nullptr);
  return tovimar::run(static_cast<int>(rest.size() - 1), rest.data(), services);
}
