// Signatures made by the real minisign tool, checked by our verifier; and every way a
// key or signature can be wrong.
#include <gtest/gtest.h>

#include "platform/crypto/crypto.hpp"
#include "platform/minisign/minisign.hpp"
#include "support/run_tool.hpp"
#include "support/signed_archive.hpp"
#include "support/temp_dir.hpp"

namespace vc {
namespace {

using test::read_file;
using test::write_file;

class Minisign : public testing::Test {
 protected:
  Minisign() {
    keys_ = test::make_minisign_keys(dir_ / "keys");
    other_ = test::make_minisign_keys(dir_ / "other");
    write_file(message_file_, message_);
  }

  MinisignPublicKey key(const test::MinisignKeys& k) {
    auto decoded = decode_minisign_public_key(k.pubkey);
    EXPECT_TRUE(decoded) << decoded.error();
    return *decoded;
  }

  MinisignSignature sign(const std::string& comment, bool legacy = false, const test::MinisignKeys* by = nullptr) {
    const std::string b64 = test::sign_archive(by ? *by : keys_, message_file_, comment, legacy);
    auto sig = decode_minisign_signature(b64);
    EXPECT_TRUE(sig) << sig.error();
    return *sig;
  }

  test::TempDir dir_;
  test::MinisignKeys keys_, other_;
  std::string message_ = std::string(300000, 'x') + "the archive";
  std::filesystem::path message_file_ = dir_ / "archive.tar.gz";
};

TEST_F(Minisign, BothFormsVerifyWholeAndInPieces) {
  for (bool legacy : {false, true}) {
    const MinisignSignature sig = sign(test::release_comment("archive.tar.gz", "1.2.0"), legacy);
    EXPECT_EQ(sig.algorithm, legacy ? MinisignAlgorithm::legacy : MinisignAlgorithm::prehashed);
    EXPECT_TRUE(minisign_verify(key(keys_), sig, message_)) << legacy;
    MinisignVerifier pieces(key(keys_), sig);
    for (std::size_t at = 0; at < message_.size(); at += 4096)
      pieces.update(std::string_view(message_).substr(at, 4096));
    EXPECT_TRUE(pieces.finish(message_)) << legacy;
    EXPECT_EQ(trusted_comment_field(sig.trusted_comment, "version"), "1.2.0");
    EXPECT_EQ(trusted_comment_field(sig.trusted_comment, "file"), "archive.tar.gz");
  }
}

TEST_F(Minisign, WhatDoesNotVerify) {
  for (bool legacy : {false, true}) {
    const MinisignSignature sig = sign("version:1.2.0", legacy);
    std::string tampered = message_;
    tampered[150000] ^= 1;
    EXPECT_FALSE(minisign_verify(key(keys_), sig, tampered)) << "tampered byte " << legacy;
    EXPECT_FALSE(minisign_verify(key(keys_), sig, message_.substr(0, message_.size() - 1))) << "truncated " << legacy;
    EXPECT_FALSE(minisign_verify(key(other_), sig, message_)) << "another key " << legacy;
    EXPECT_FALSE(verify_trusted_comment(key(other_), sig)) << legacy;

    MinisignSignature changed_comment = sig;
    changed_comment.trusted_comment = "version:1.3.0";
    EXPECT_FALSE(verify_trusted_comment(key(keys_), changed_comment)) << legacy;
    EXPECT_FALSE(minisign_verify(key(keys_), changed_comment, message_)) << legacy;

    // Another key that happens to carry this key's id still fails on the signature.
    MinisignPublicKey forged = key(other_);
    forged.key_id = key(keys_).key_id;
    EXPECT_FALSE(minisign_verify(forged, sig, message_)) << legacy;
  }
  // A signature by the other key under this key's id.
  MinisignSignature foreign = sign("version:1.2.0", false, &other_);
  foreign.key_id = key(keys_).key_id;
  EXPECT_FALSE(minisign_verify(key(keys_), foreign, message_));
  EXPECT_FALSE(verify_trusted_comment(key(keys_), foreign));
}

TEST_F(Minisign, ItsOwnToolAgreesWithTheKeyWeRead) {
  // minisign -V checks what we check; the key line we read is the one it prints.
  const std::string b64 = test::sign_archive(keys_, message_file_, "version:1.2.0");
  EXPECT_EQ(test::run_tool({"minisign", "-V", "-q", "-p", keys_.public_file, "-m", message_file_}), 0);
  const std::string file = read_file(keys_.public_file);
  const std::string line = file.substr(file.find('\n') + 1, 56);
  auto from_line = decode_minisign_public_key(line);
  ASSERT_TRUE(from_line);
  EXPECT_EQ(from_line->key, key(keys_).key);
  EXPECT_EQ(from_line->key_id, key(keys_).key_id);
}

TEST_F(Minisign, KeyFilesOfBothLengthsAndTheKeyLineAlone) {
  const std::string file = read_file(keys_.public_file);
  const std::string line = file.substr(file.find('\n') + 1, 56);
  // minisign 0.11 drops the colon and leading zeros of the id; the canonical form has both.
  const std::string canonical = "untrusted comment: minisign public key: 0000000000000000\n" + line + "\n";
  for (const std::string& configured : {base64_encode(file), base64_encode(canonical),
                                        base64_encode("untrusted comment: x\r\n" + line + "\r\n"), line}) {
    auto k = decode_minisign_public_key(configured);
    ASSERT_TRUE(k) << configured;
    EXPECT_EQ(k->key, key(keys_).key);
  }
}

TEST(MinisignInput, KeysThatDoNotDecode) {
  const std::string good_line = "RWQ75txMW4xkD43f7YkRtbXB9vrNnjZ0Sql1pAiFBv8oISdv1L13RnTw";
  const std::string cases[] = {
      "",
      "not base64!",
      base64_encode("untrusted comment: k\n"),
      base64_encode("untrusted comment: k\nnot base64\n"),
      base64_encode("untrusted comment: k\n" + good_line.substr(0, 52) + "\n"),
      base64_encode("comment: k\n" + good_line + "\n"),
      base64_encode("untrusted comment: k\n" + good_line + "\nextra\n"),
      base64_encode("untrusted comment: k\n" + base64_encode("ED" + std::string(40, 'k')) + "\n"),
      base64_encode(std::string(5000, 'a')),
      good_line + "\n",  // Base64 with a line break
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_minisign_public_key(c)) << c;
}

TEST(MinisignInput, SignaturesThatDoNotDecode) {
  const std::string sig_line = base64_encode("ED" + std::string(72, 's'));
  const std::string global = base64_encode(std::string(64, 'g'));
  auto file = [&](std::string a, std::string b, std::string c, std::string d) {
    return base64_encode(a + "\n" + b + "\n" + c + "\n" + d + "\n");
  };
  ASSERT_TRUE(decode_minisign_signature(file("untrusted comment: u", sig_line, "trusted comment: t", global)));
  const std::string cases[] = {
      "",
      "%%%",
      file("untrusted comment: u", sig_line, "trusted comment: t", global) + "=",
      file("untrusted comment: u", "!!!", "trusted comment: t", global),
      file("untrusted comment: u", base64_encode("Ed" + std::string(71, 's')), "trusted comment: t", global),
      file("untrusted comment: u", base64_encode("EX" + std::string(72, 's')), "trusted comment: t", global),
      file("untrusted comment: u", sig_line, "trusted comment: t", base64_encode(std::string(63, 'g'))),
      file("untrusted comment: u", sig_line, "trusted comment: t", "not base64"),
      file("comment: u", sig_line, "trusted comment: t", global),
      file("untrusted comment: u", sig_line, "comment: t", global),
      base64_encode("untrusted comment: u\n" + sig_line + "\ntrusted comment: t\n"),
      base64_encode(std::string(20000, 'a')),
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_minisign_signature(c)) << c;
}

TEST(MinisignInput, TrustedCommentFields) {
  EXPECT_EQ(trusted_comment_field("timestamp:1\tfile:a.tar.gz\tversion:1.2.0", "version"), "1.2.0");
  EXPECT_EQ(trusted_comment_field("version:1.2.0", "version"), "1.2.0");
  EXPECT_EQ(trusted_comment_field("version:", "version"), "");
  EXPECT_EQ(trusted_comment_field("a:b\tversion:1.2.0:x", "version"), "1.2.0:x");
  EXPECT_FALSE(trusted_comment_field("timestamp:1\tfile:a.tar.gz", "version"));
  EXPECT_FALSE(trusted_comment_field("version 1.2.0", "version"));
  EXPECT_FALSE(trusted_comment_field("myversion:1.2.0", "version"));
  EXPECT_FALSE(trusted_comment_field("version:1.2.0\tversion:1.3.0", "version"));  // two answers: none
  EXPECT_FALSE(trusted_comment_field("", "version"));
}

}  // namespace
}  // namespace vc
