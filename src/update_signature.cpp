/*
 * Checks a downloaded file against a minisign signature and public key with libsodium.
 * verifyMinisignFile drives it: both texts are parsed into fixed-size structs, the key ids are
 * compared, message reads the file in the form the signature asks for, and two Ed25519 checks
 * follow, first over the file and then over the trusted comment. The parse helpers return an empty
 * optional on malformed input, which verifyMinisignFile turns into an error text.
 */
#include "update_signature.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/http_client.h"

namespace tovimar {

using platform::err;
using platform::Status;

namespace {

constexpr std::size_t kKeyIdBytes = 8;
// Bounds memory in the legacy form, where the whole file must be held at once: 2^30 bytes, or 1
// GiB. The pre-hashed form streams the file and does not use this limit.
constexpr std::size_t kMaxLegacyBytes = std::size_t{1} << 30;

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
  while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
  return s;
}

// Keeps empty lines, including the one after a final newline: "a\nb\n" gives "a", "b" and "". A
// carriage return before the newline is dropped, so CRLF text parses alike.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// The text of a minisign file given as itself or as base64 of itself.
std::optional<std::string> fileText(std::string_view given) {
  given = trim(given);
  if (given.starts_with(kUntrusted)) return std::string(given);
  auto decoded = platform::base64Decode(given);
  if (decoded && std::string_view(*decoded).starts_with(kUntrusted)) return *decoded;
  return std::nullopt;
}

struct PublicKey {
  std::array<unsigned char, kKeyIdBytes> id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

std::optional<PublicKey> parseKeyLine(std::string_view line) {
  auto raw = platform::base64Decode(trim(line));
  // The decoded line is exactly 42 bytes: the 2-byte tag "Ed", the 8-byte key id and the 32-byte
  // key. The length test must come before the copies, which read at fixed offsets.
  if (!raw || raw->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || raw->compare(0, 2, "Ed") != 0)
    return std::nullopt;
  PublicKey k;
  std::memcpy(k.id.data(), raw->data() + 2, kKeyIdBytes);
  std::memcpy(k.key.data(), raw->data() + 2 + kKeyIdBytes, k.key.size());
  return k;
}

std::optional<PublicKey> parsePublicKey(std::string_view given) {
  // A bare key line is tried first; otherwise the key is taken from the second line, under the
  // untrusted comment. Later lines are ignored.
  if (auto bare = parseKeyLine(given)) return bare;
  auto text = fileText(given);
  if (!text) return std::nullopt;
  auto ls = lines(*text);
  if (ls.size() < 2) return std::nullopt;
  return parseKeyLine(ls[1]);
}

struct Signature {
  // True for "ED", where the signature covers the file's 64-byte digest; false for "Ed", where it
  // covers the file's own bytes.
  bool prehashed = false;
  std::array<unsigned char, kKeyIdBytes> keyId{};
  std::array<unsigned char, crypto_sign_BYTES> sig{};
  std::string trustedComment;
  // Covers sig followed by trustedComment, which ties the comment to this one signature.
  std::array<unsigned char, crypto_sign_BYTES> globalSig{};
};

std::optional<Signature> parseSignature(std::string_view given) {
  auto text = fileText(given);
  if (!text) return std::nullopt;
  auto ls = lines(*text);
  while (!ls.empty() && ls.back().empty()) ls.pop_back();
  // With trailing blank lines gone, exactly four remain: untrusted comment, signature, trusted
  // comment, global signature.
  if (ls.size() != 4 || !std::string_view(ls[2]).starts_with(kTrusted)) return std::nullopt;
  auto main = platform::base64Decode(trim(ls[1]));
  auto global = platform::base64Decode(trim(ls[3]));
  if (!main || main->size() != 2 + kKeyIdBytes + crypto_sign_BYTES) return std::nullopt;
  if (!global || global->size() != crypto_sign_BYTES) return std::nullopt;
  Signature s;
  std::string_view alg(main->data(), 2);
  if (alg == "ED") s.prehashed = true;
  else if (alg != "Ed") return std::nullopt;
  std::memcpy(s.keyId.data(), main->data() + 2, kKeyIdBytes);
  std::memcpy(s.sig.data(), main->data() + 2 + kKeyIdBytes, crypto_sign_BYTES);
  // Stored without its prefix, because the global signature covers just the text after it.
  s.trustedComment = ls[2].substr(kTrusted.size());
  std::memcpy(s.globalSig.data(), global->data(), crypto_sign_BYTES);
  return s;
}

// The signed message: the BLAKE2b-512 digest of the file (pre-hashed form) or the whole file.
std::optional<std::vector<unsigned char>> message(const std::string& path, bool prehashed) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::vector<unsigned char> whole;
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::array<unsigned char, 65536> buffer{};
  bool ok = true;
  while (true) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    if (prehashed) {
      crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(n));
    } else {
      if (whole.size() + static_cast<std::size_t>(n) > kMaxLegacyBytes) {
        ok = false;
        break;
      }
      whole.insert(whole.end(), buffer.data(), buffer.data() + n);
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  if (!prehashed) return whole;
  std::vector<unsigned char> digest(crypto_generichash_BYTES_MAX);
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

}  // namespace

Status verifyMinisignFile(std::string_view publicKey, std::string_view signature, const std::string& path) {
  // Must come before the other libsodium calls. It returns 1 when the library is already
  // initialised, so repeated calls pass.
  if (sodium_init() < 0) return err("the signature library could not start");
  auto key = parsePublicKey(publicKey);
  if (!key) return err("the configured public key is not a valid minisign public key");
  auto sig = parseSignature(signature);
  if (!sig) return err("the installer signature is not a valid minisign signature");
  // Gives a key mismatch its own error before the file is read.
  if (sodium_memcmp(sig->keyId.data(), key->id.data(), kKeyIdBytes) != 0)
    return err("the installer was signed with another key");
  auto msg = message(path, sig->prehashed);
  if (!msg) return err("the downloaded installer could not be read");
  if (crypto_sign_verify_detached(sig->sig.data(), msg->data(), msg->size(), key->key.data()) != 0)
    return err("the installer signature does not match the downloaded file");
  // Rebuilds what the global signature covers: the 64 signature bytes, then the comment text, with
  // no separator.
  std::vector<unsigned char> global(sig->sig.begin(), sig->sig.end());
  global.insert(global.end(), sig->trustedComment.begin(), sig->trustedComment.end());
  if (crypto_sign_verify_detached(sig->globalSig.data(), global.data(), global.size(), key->key.data()) != 0)
    return err("the signature's trusted comment does not match its signature");
  return {};
}

}  // namespace tovimar
