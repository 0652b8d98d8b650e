#include "platform/crypto/crypto.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include "platform/base/fatal.hpp"
#include "platform/base/hex.hpp"

namespace vc {
namespace {

void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) fatal("libsodium failed to initialise");
}

}  // namespace

// The one SHA-256 of the program: libcrypto's, which libcurl has loaded already and
// which uses the processor's SHA instructions (about four times libsodium's portable
// code on a 100 KiB settings file). The algorithm is fetched once: a fetch on every
// call costs more than hashing a short text.
std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (!md) fatal("libcrypto offers no SHA-256");
  std::array<std::uint8_t, 32> out{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, md, nullptr) != 1 || size != out.size())
    fatal("libcrypto failed to compute a SHA-256");
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  auto digest = sha256(bytes);
  std::string hex(64, '\0');
  sodium_bin2hex(hex.data(), hex.size() + 1, digest.data(), digest.size());
  return hex;
}

std::string base64_encode(std::string_view bytes) {
  ensure_sodium();
  const auto variant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  ensure_sodium();
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

Expected<void, std::string> random_bytes(std::uint8_t* out, std::size_t n) {
  ensure_sodium();
  // randombytes_buf reads getrandom(2); it aborts rather than fail, so a failure of
  // the source never goes unnoticed.
  randombytes_buf(out, n);
  return {};
}

Expected<Uuid, std::string> random_uuid_v4() {
  Uuid id{};
  if (auto r = random_bytes(id.data(), id.size()); !r) return Unexpected(r.error());
  id[6] = static_cast<std::uint8_t>((id[6] & 0x0f) | 0x40);
  id[8] = static_cast<std::uint8_t>((id[8] & 0x3f) | 0x80);
  return id;
}

std::string uuid_text(const Uuid& id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < id.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[id[i] >> 4]);
    out.push_back(kHex[id[i] & 0x0f]);
  }
  return out;
}

std::optional<Uuid> parse_uuid(std::string_view text) {
  if (text.size() == 45 && (text.substr(0, 9) == "urn:uuid:" || text.substr(0, 9) == "URN:UUID:"))
    text.remove_prefix(9);
  else if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    text = text.substr(1, 36);
  std::string hex;
  if (text.size() == 36) {
    for (size_t i = 0; i < 36; ++i) {
      const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash_place != (text[i] == '-')) return std::nullopt;
      if (!dash_place) hex.push_back(text[i]);
    }
  } else if (text.size() == 32) {
    hex.assign(text);
  } else {
    return std::nullopt;
  }
  Uuid id{};
  for (size_t i = 0; i < 16; ++i) {
    int hi = hex_digit_value(hex[2 * i]), lo = hex_digit_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    id[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return id;
}

// One read of the entropy source for all n characters: a read per character would cost
// more than the rest of a file write on a fast disk. Bytes of 248 and above are dropped
// so that every character is equally likely.
Expected<std::string, std::string> random_alnum(std::size_t n) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr unsigned kCount = sizeof(kChars) - 1;
  constexpr unsigned kLimit = 256 / kCount * kCount;
  std::string out;
  out.reserve(n);
  while (out.size() < n) {
    std::uint8_t buf[32];
    if (auto r = random_bytes(buf, sizeof buf); !r) return Unexpected(r.error());
    for (std::uint8_t b : buf) {
      if (b >= kLimit) continue;
      out.push_back(kChars[b % kCount]);
      if (out.size() == n) break;
    }
  }
  return out;
}

}  // namespace vc
