// Build-time tool: turns the front end's build output into the shell's asset table.
//
//   assetgen --dist <dir> --scripts <dir> --out <file.cpp>
//
// Every file under --dist becomes an entry under its absolute path ("/desktop.html"),
// Brotli-compressed, placed by a perfect hash. Every inline script of an HTML page is hashed
// (SHA-256, "'sha256-<Base64>'") for the content security policy, and every *.js file under
// --scripts is embedded verbatim and hashed as a script the shell injects into every page.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "asset_hash.h"
#include "inline_scripts.h"

namespace fs = std::filesystem;
using tovimar::assets::assetHash;

namespace {

struct Entry {
  std::string path;
  std::string raw;
  std::string compressed;
};

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string brotli(const std::string& raw, bool text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size());
  if (size == 0) size = raw.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                             text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, raw.size(),
                             reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string cspHash(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("sha256 failed");
  }
  std::string b64(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest,
                                      static_cast<int>(length));
  b64.resize(static_cast<std::size_t>(written));
  return "'sha256-" + b64 + "'";
}

bool isText(const std::string& path) {
  for (const char* ext : {".html", ".js", ".css", ".svg", ".json", ".webmanifest", ".txt"}) {
    if (path.ends_with(ext)) return true;
  }
  return false;
}

// Seeds per bucket such that every key lands in its own slot ("hash and displace").
struct PerfectHash {
  std::vector<std::uint32_t> seeds;
  std::vector<std::uint32_t> slotToEntry;
};

PerfectHash buildPerfectHash(const std::vector<Entry>& entries) {
  const std::size_t n = entries.size();
  PerfectHash result;
  if (n == 0) return result;
  const std::size_t bucketCount = std::max<std::size_t>(1, (n + 1) / 2);
  std::vector<std::vector<std::uint32_t>> buckets(bucketCount);
  for (std::uint32_t i = 0; i < n; ++i) buckets[assetHash(0, entries[i].path) % bucketCount].push_back(i);
  std::vector<std::uint32_t> order(bucketCount);
  for (std::uint32_t b = 0; b < bucketCount; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](auto a, auto b) { return buckets[a].size() > buckets[b].size(); });

  result.seeds.assign(bucketCount, 0);
  std::vector<bool> taken(n, false);
  result.slotToEntry.assign(n, 0);
  for (std::uint32_t b : order) {
    if (buckets[b].empty()) continue;
    for (std::uint32_t seed = 1;; ++seed) {
      if (seed > 10'000'000) throw std::runtime_error("no perfect hash found");
      std::vector<std::size_t> slots;
      bool ok = true;
      for (std::uint32_t i : buckets[b]) {
        const std::size_t slot = assetHash(seed, entries[i].path) % n;
        if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
          ok = false;
          break;
        }
        slots.push_back(slot);
      }
      if (!ok) continue;
      for (std::size_t k = 0; k < slots.size(); ++k) {
        taken[slots[k]] = true;
        result.slotToEntry[slots[k]] = buckets[b][k];
      }
      result.seeds[b] = seed;
      break;
    }
  }
  return result;
}

void writeBytes(std::ostream& out, const std::string& bytes) {
  static const char* hex = "0123456789abcdef";
  out << '"';
  std::size_t column = 0;
  for (unsigned char c : bytes) {
    out << "\\x" << hex[c >> 4] << hex[c & 15];
    if (++column == 64) {
      out << "\"\n    \"";
      column = 0;
    }
  }
  out << '"';
}

// A C++ raw string cannot hold every text; write as escaped bytes but keep it a string_view.
void writeStringView(std::ostream& out, const std::string& text) {
  out << "std::string_view(";
  writeBytes(out, text);
  out << ", " << text.size() << ")";
}

struct Options {
  fs::path dist;
  fs::path scripts;
  fs::path out;
};

Options parseArgs(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--dist") options.dist = argv[i + 1];
    else if (flag == "--scripts") options.scripts = argv[i + 1];
    else if (flag == "--out") options.out = argv[i + 1];
    else throw std::runtime_error("unknown option " + flag);
  }
  if (options.dist.empty() || options.out.empty()) {
    throw std::runtime_error("usage: assetgen --dist <dir> [--scripts <dir>] --out <file.cpp>");
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parseArgs(argc, argv);
  if (!fs::is_directory(options.dist)) throw std::runtime_error("no such directory: " + options.dist.string());

  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(options.dist)) {
    if (!item.is_regular_file()) continue;
    Entry entry;
    entry.path = "/" + fs::relative(item.path(), options.dist).generic_string();
    entry.raw = readFile(item.path());
    entry.compressed = brotli(entry.raw, isText(entry.path));
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

  std::map<std::string, std::vector<std::string>> pageHashes;
  for (const Entry& entry : entries) {
    if (!entry.path.ends_with(".html")) continue;
    auto& hashes = pageHashes[entry.path];
    for (const std::string& script : tovimar::assets::inlineScripts(entry.raw)) hashes.push_back(cspHash(script));
  }

  std::vector<std::pair<std::string, std::string>> scripts;
  if (!options.scripts.empty() && fs::is_directory(options.scripts)) {
    for (const auto& item : fs::directory_iterator(options.scripts)) {
      if (item.is_regular_file() && item.path().extension() == ".js") {
        scripts.emplace_back(item.path().filename().string(), readFile(item.path()));
      }
    }
  }
  std::sort(scripts.begin(), scripts.end());

  const PerfectHash ph = buildPerfectHash(entries);

  std::ostringstream out;
  out << "// Generated by tools/assetgen from the front end's build output. Do not edit.\n"
         "#include <cstdint>\n#include <string_view>\n\n#include \"asset_table_detail.h\"\n\n"
         "namespace tovimar::assets::detail {\nnamespace {\n\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "// " << entries[i].path << " (" << entries[i].raw.size() << " -> " << entries[i].compressed.size()
        << " bytes)\nconst char kData" << i << "[] =\n    ";
    writeBytes(out, entries[i].compressed);
    out << ";\n\n";
  }
  out << "const Asset kAssetArray[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "    {\"" << entries[i].path << "\", reinterpret_cast<const unsigned char*>(kData" << i << "), "
        << entries[i].compressed.size() << ", " << entries[i].raw.size() << "},\n";
  }
  if (entries.empty()) out << "    {{}, nullptr, 0, 0},\n";
  out << "};\n\nconst std::uint32_t kSeedArray[] = {";
  for (auto s : ph.seeds) out << s << ", ";
  if (ph.seeds.empty()) out << "0";
  out << "};\nconst std::uint32_t kSlotArray[] = {";
  for (auto s : ph.slotToEntry) out << s << ", ";
  if (ph.slotToEntry.empty()) out << "0";
  out << "};\n\n";

  out << "const std::string_view kGlobalArray[] = {\n";
  for (const auto& [name, source] : scripts) out << "    \"" << cspHash(source) << "\",  // " << name << "\n";
  if (scripts.empty()) out << "    {},\n";
  out << "};\n\n";
  std::size_t pageIndex = 0;
  for (const auto& [page, hashes] : pageHashes) {
    out << "const std::string_view kPage" << pageIndex++ << "[] = {";
    for (const auto& h : hashes) out << "\"" << h << "\", ";
    if (hashes.empty()) out << "{}";
    out << "};\n";
  }
  out << "const PageHashes kPageArray[] = {\n";
  pageIndex = 0;
  for (const auto& [page, hashes] : pageHashes) {
    out << "    {\"" << page << "\", kPage" << pageIndex++ << ", " << hashes.size() << "},\n";
  }
  if (pageHashes.empty()) out << "    {{}, nullptr, 0},\n";
  out << "};\n\nconst InjectedScript kScriptArray[] = {\n";
  for (const auto& [name, source] : scripts) {
    out << "    {\"" << name << "\", ";
    writeStringView(out, source);
    out << "},\n";
  }
  if (scripts.empty()) out << "    {{}, {}},\n";
  out << "};\n\n}  // namespace\n\n"
      << "const Asset* const kAssets = kAssetArray;\n"
      << "const std::size_t kAssetCount = " << entries.size() << ";\n"
      << "const std::uint32_t* const kSeeds = kSeedArray;\n"
      << "const std::size_t kBucketCount = " << ph.seeds.size() << ";\n"
      << "const std::uint32_t* const kSlotToAsset = kSlotArray;\n"
      << "const std::string_view* const kGlobalHashes = kGlobalArray;\n"
      << "const std::size_t kGlobalHashCount = " << scripts.size() << ";\n"
      << "const PageHashes* const kPageHashes = kPageArray;\n"
      << "const std::size_t kPageHashCount = " << pageHashes.size() << ";\n"
      << "const InjectedScript* const kScripts = kScriptArray;\n"
      << "const std::size_t kScriptCount = " << scripts.size() << ";\n\n"
      << "}  // namespace tovimar::assets::detail\n";

  // Write only when the text changed, so an unchanged front end does not relink the shell.
  const std::string text = out.str();
  std::error_code ec;
  if (fs::exists(options.out, ec) && readFile(options.out) == text) return 0;
  fs::create_directories(options.out.parent_path());
  const fs::path temp = options.out.string() + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + temp.string());
  }
  fs::rename(temp, options.out);
  std::size_t raw = 0, packed = 0;
  for (const Entry& e : entries) raw += e.raw.size(), packed += e.compressed.size();
  std::cout << "assetgen: " << entries.size() << " files, " << raw << " -> " << packed << " bytes, "
            << scripts.size() << " injected scripts\n";
  return 0;
} catch (const std::exception& error) {
  std::cerr << "assetgen: " << error.what() << "\n";
  return 1;
}
