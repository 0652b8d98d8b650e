#include "platform/minisign/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/fatal.hpp"
#include "platform/crypto/crypto.hpp"

namespace vc {
namespace {

// minisign itself stops at these: a comment of 1 KiB, a trusted comment of 8 KiB.
constexpr std::size_t kMaxSignatureFile = 16 * 1024;
constexpr std::size_t kMaxKeyFile = 4 * 1024;

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) fatal("libsodium failed to initialise");
}

// The file's lines without their line ends; empty lines at the end are dropped.
std::vector<std::string_view> file_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

Expected<MinisignPublicKey, std::string> key_from_bytes(std::string_view raw) {
  if (raw.size() != 42) return Unexpected(std::string("public key: wrong length"));
  if (raw.substr(0, 2) != "Ed") return Unexpected(std::string("public key: unknown algorithm"));
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, 8);
  std::memcpy(key.key.data(), raw.data() + 10, 32);
  return key;
}

bool ed25519_verify(const std::array<std::uint8_t, 64>& sig, std::string_view message,
                    const std::array<std::uint8_t, 32>& key) {
  ensure_sodium();
  return crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

}  // namespace

Expected<MinisignPublicKey, std::string> parse_minisign_public_key_file(std::string_view text) {
  if (text.size() > kMaxKeyFile) return Unexpected(std::string("public key: file too long"));
  const auto lines = file_lines(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
    return Unexpected(std::string("public key: not a minisign public key file"));
  auto raw = base64_decode(lines[1]);
  if (!raw) return Unexpected(std::string("public key: invalid Base64"));
  return key_from_bytes(*raw);
}

Expected<MinisignPublicKey, std::string> decode_minisign_public_key(std::string_view base64) {
  auto decoded = base64_decode(base64);
  if (!decoded) return Unexpected(std::string("public key: invalid Base64"));
  if (decoded->size() == 42 && decoded->starts_with("Ed")) return key_from_bytes(*decoded);
  return parse_minisign_public_key_file(*decoded);
}

Expected<MinisignSignature, std::string> parse_minisign_signature_file(std::string_view text) {
  if (text.size() > kMaxSignatureFile) return Unexpected(std::string("signature: file too long"));
  const auto lines = file_lines(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return Unexpected(std::string("signature: not a minisign signature file"));
  auto raw = base64_decode(lines[1]);
  if (!raw) return Unexpected(std::string("signature: invalid Base64"));
  if (raw->size() != 74) return Unexpected(std::string("signature: wrong length"));
  MinisignSignature sig;
  const std::string_view algorithm = std::string_view(*raw).substr(0, 2);
  if (algorithm == "Ed") sig.algorithm = MinisignAlgorithm::legacy;
  else if (algorithm == "ED") sig.algorithm = MinisignAlgorithm::prehashed;
  else return Unexpected(std::string("signature: unknown algorithm"));
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = base64_decode(lines[3]);
  if (!global) return Unexpected(std::string("signature: invalid Base64 in the global signature"));
  if (global->size() != 64) return Unexpected(std::string("signature: wrong global signature length"));
  std::memcpy(sig.global_signature.data(), global->data(), 64);
  return sig;
}

Expected<MinisignSignature, std::string> decode_minisign_signature(std::string_view base64) {
  if (base64.size() > kMaxSignatureFile / 3 * 4 + 4) return Unexpected(std::string("signature: too long"));
  auto decoded = base64_decode(base64);
  if (!decoded) return Unexpected(std::string("signature: invalid Base64"));
  return parse_minisign_signature_file(*decoded);
}

Expected<void, std::string> verify_trusted_comment(const MinisignPublicKey& key, const MinisignSignature& sig) {
  if (sig.key_id != key.key_id) return Unexpected(std::string("signature: made by another key"));
  std::string signed_part(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
  signed_part += sig.trusted_comment;
  if (!ed25519_verify(sig.global_signature, signed_part, key.key))
    return Unexpected(std::string("signature: the trusted comment does not verify"));
  return {};
}

std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view name) {
  std::optional<std::string> found;
  std::size_t start = 0;
  for (;;) {
    const auto end = comment.find('\t', start);
    const std::string_view field = comment.substr(start, end == std::string_view::npos ? end : end - start);
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
      if (found) return std::nullopt;
      found = std::string(field.substr(name.size() + 1));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return found;
}

struct MinisignVerifier::Hash {
  crypto_generichash_state state;
};

MinisignVerifier::MinisignVerifier(MinisignPublicKey key, MinisignSignature sig)
    : key_(key), sig_(std::move(sig)) {
  ensure_sodium();
  if (sig_.algorithm == MinisignAlgorithm::prehashed) {
    hash_ = std::make_unique<Hash>();
    crypto_generichash_init(&hash_->state, nullptr, 0, crypto_generichash_BYTES_MAX);
  }
}

MinisignVerifier::~MinisignVerifier() = default;

void MinisignVerifier::update(std::string_view piece) {
  if (!hash_) return;
  crypto_generichash_update(&hash_->state, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
  hashed_ += piece.size();
}

Expected<void, std::string> MinisignVerifier::finish(std::string_view message) {
  if (sig_.key_id != key_.key_id) return Unexpected(std::string("signature: made by another key"));
  bool good = false;
  if (sig_.algorithm == MinisignAlgorithm::prehashed) {
    VC_ASSERT(hash_ != nullptr, "a signature check finished twice");
    VC_ASSERT(hashed_ == message.size(), "the verified message is not the one hashed");
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&hash_->state, digest.data(), digest.size());
    hash_.reset();
    good = ed25519_verify(sig_.signature, std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                          key_.key);
  } else {
    good = ed25519_verify(sig_.signature, message, key_.key);
  }
  if (!good) return Unexpected(std::string("signature: the message does not verify"));
  return verify_trusted_comment(key_, sig_);
}

Expected<void, std::string> minisign_verify(const MinisignPublicKey& key, const MinisignSignature& sig,
                                            std::string_view message) {
  MinisignVerifier verifier(key, sig);
  verifier.update(message);
  return verifier.finish(message);
}

}  // namespace vc
