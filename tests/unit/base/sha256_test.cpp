// The record's `after` and every fingerprint are SHA-256 digests that later builds compare
// with their own: whichever library computes them, the digests stay these.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/crypto.hpp"

namespace vc {
namespace {

// Bytes that differ from block to block, so a slip in the padding or the block order
// cannot hide.
std::string pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return bytes;
}

TEST(Sha256, DigestsAroundTheBlockEdges) {
  struct Case {
    std::string bytes;
    std::string hex;
  };
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {pattern(55), "16ed9c4697ca11d5f6fb25ea7900252dd4cb97215d7f6d0b2bb3e2a86ac0ec72"},
      {pattern(56), "939ada93b2fe1e9c596d767bb408567c83e253667f0b25e5be8e16f35f2cbac9"},
      {pattern(63), "6073f83b09ae82016cdbe24c18996c48f0eaa08ca675d0f6b90b807fc29e0149"},
      {pattern(64), "b337ba9b0c69c391364e985fdcb23a889887e59800832c92fbfa22b8a3c40304"},
      {pattern(65), "9d6a3fb113b586b4ab97bc11c993a27bd9b7bbcb756e0646083dc47a679600e6"},
      {pattern(102400), "85ef88f5ce452c8c24090476e45b074982295bccf94207444a974657d19717af"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_hex(c.bytes), c.hex) << c.bytes.size() << " bytes";
    const auto digest = sha256(c.bytes);
    EXPECT_EQ(digest[0], std::stoi(c.hex.substr(0, 2), nullptr, 16)) << c.bytes.size() << " bytes";
    EXPECT_EQ(digest[31], std::stoi(c.hex.substr(62, 2), nullptr, 16)) << c.bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace vc
