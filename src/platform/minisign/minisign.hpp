// minisign public keys and signatures, checked with libsodium: Ed25519 over the message
// (the legacy form, "Ed") or over its BLAKE2b-512 digest (the prehashed form, "ED"), and
// Ed25519 over the signature and the trusted comment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/expected.hpp"

namespace vc {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm { legacy, prehashed };

struct MinisignSignature {
  MinisignAlgorithm algorithm = MinisignAlgorithm::prehashed;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The configured key: standard Base64 of a whole public-key file (an untrusted comment
// line, then the key line), or of the key's own 42 bytes. The failure text is for
// developers.
Expected<MinisignPublicKey, std::string> decode_minisign_public_key(std::string_view base64);

// A public-key file's text: the comment line, then the key line.
Expected<MinisignPublicKey, std::string> parse_minisign_public_key_file(std::string_view text);

// Standard Base64 of a whole .minisig file.
Expected<MinisignSignature, std::string> decode_minisign_signature(std::string_view base64);

// A .minisig file's text: untrusted comment, signature, trusted comment, global signature.
Expected<MinisignSignature, std::string> parse_minisign_signature_file(std::string_view text);

// The signature was made by this key and its trusted comment is the one it signed.
// Needs no message, so it can run before a download starts.
Expected<void, std::string> verify_trusted_comment(const MinisignPublicKey& key, const MinisignSignature& sig);

// The value of a "name:value" field among the trusted comment's tab-separated fields;
// none when the field is missing or appears more than once.
std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view name);

// Checks a message that arrives in pieces. The prehashed form hashes each piece as it
// comes; the legacy form signs the message itself and needs it whole at the end.
class MinisignVerifier {
 public:
  MinisignVerifier(MinisignPublicKey key, MinisignSignature sig);
  ~MinisignVerifier();
  MinisignVerifier(const MinisignVerifier&) = delete;
  MinisignVerifier& operator=(const MinisignVerifier&) = delete;

  void update(std::string_view piece);
  // `message` is every piece given to update, in order. Checks the key id, the message's
  // signature and the trusted comment's signature.
  Expected<void, std::string> finish(std::string_view message);

 private:
  struct Hash;
  MinisignPublicKey key_;
  MinisignSignature sig_;
  std::unique_ptr<Hash> hash_;
  std::uint64_t hashed_ = 0;
};

// The whole check on a message held in memory.
Expected<void, std::string> minisign_verify(const MinisignPublicKey& key, const MinisignSignature& sig,
                                            std::string_view message);

}  // namespace vc
