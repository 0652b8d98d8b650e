// SHA-256 (on libcrypto), standard Base64, system randomness and UUIDs (on libsodium).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/expected.hpp"

namespace vc {

using Uuid = std::array<std::uint8_t, 16>;

// Lower-case hex of the SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);
std::array<std::uint8_t, 32> sha256(std::string_view bytes);

std::string base64_encode(std::string_view bytes);
// Standard alphabet with padding; none for anything else.
std::optional<std::string> base64_decode(std::string_view text);

// Bytes from the system's entropy source. Failure is reported, not hidden.
Expected<void, std::string> random_bytes(std::uint8_t* out, std::size_t n);

// A random version-4 UUID; fails only when the entropy source does.
Expected<Uuid, std::string> random_uuid_v4();
// Hyphenated lower-case form, 36 characters.
std::string uuid_text(const Uuid& id);
// Accepts the standard textual forms: hyphenated, 32 bare hex digits, braced, and the
// urn:uuid: prefix; hex digits in either case.
std::optional<Uuid> parse_uuid(std::string_view text);

// n random characters drawn from ASCII letters and digits.
Expected<std::string, std::string> random_alnum(std::size_t n);

}  // namespace vc
