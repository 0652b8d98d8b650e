// Loading files where failure means "nothing there yet", and the first unparsable file
// of a list.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/doc/document_paths.hpp"
#include "core/doc/load_document.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::write_file;

TEST(LoadDocument, ParsedFileOrNothing) {
  test::TempDir tmp;
  write_file(tmp / "good.json", "{\"a\": 1} // c\n");
  write_file(tmp / "bad.json", "{\"a\": 1,,}");
  write_file(tmp / "array.json", "[]");
  write_file(tmp / "bad.toml", "a = \n");
  fs::create_directories(tmp / "folder.json");

  const auto good = load_document(tmp / "good.json", ConfigFormat::json);
  ASSERT_TRUE(good);
  EXPECT_EQ(get_at_path(*good, {"a"}), Json(1));

  EXPECT_FALSE(load_document(tmp / "missing.json", ConfigFormat::json));
  EXPECT_FALSE(load_document(tmp / "bad.json", ConfigFormat::json));
  EXPECT_FALSE(load_document(tmp / "array.json", ConfigFormat::json));
  EXPECT_FALSE(load_document(tmp / "bad.toml", ConfigFormat::toml));
  EXPECT_FALSE(load_document(tmp / "folder.json", ConfigFormat::json));
  // The format is the caller's word, never guessed from the name.
  EXPECT_TRUE(load_document(tmp / "bad.toml", ConfigFormat::env));
}

TEST(LoadDocument, UnreadableIsNothing) {
  test::TempDir tmp;
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  write_file(tmp / "secret.json", "{\"a\": 1}");
  ASSERT_EQ(::chmod((tmp / "secret.json").c_str(), 0600), 0);
  const fs::path p = tmp / "secret.json";
  EXPECT_EQ(test::run_unprivileged([&] { return load_document(p, ConfigFormat::json) ? "loaded" : "none"; }),
            "none");
}

TEST(LoadDocuments, TheFirstUnparsableFileWithItsLine) {
  test::TempDir tmp;
  write_file(tmp / "ok.json", "{}");
  write_file(tmp / "broken.toml", "a = 1\nb = 2\nc = = 3\n");
  write_file(tmp / "broken.json", "{\n\"a\" 1}");
  write_file(tmp / "root.json", "[]");
  write_file(tmp / "any.env", "\xFF");
  fs::create_directories(tmp / "folder.json");
  using List = std::vector<std::pair<fs::path, ConfigFormat>>;

  // Unreadable and parsable files are passed over; the first failure ends the walk.
  EXPECT_EQ(load_documents(List{{tmp / "missing.json", ConfigFormat::json},
                                {tmp / "folder.json", ConfigFormat::json},
                                {tmp / "ok.json", ConfigFormat::json},
                                {tmp / "broken.toml", ConfigFormat::toml},
                                {tmp / "broken.json", ConfigFormat::json}}),
            FileError::parse((tmp / "broken.toml").string(), 3));
  EXPECT_EQ(load_documents(List{{tmp / "broken.json", ConfigFormat::json}}),
            FileError::parse((tmp / "broken.json").string(), 2));
  // The text form has no line.
  EXPECT_EQ(load_documents(List{{tmp / "root.json", ConfigFormat::json}}),
            FileError::parse((tmp / "root.json").string(), 0));
  EXPECT_EQ(load_documents(List{{tmp / "any.env", ConfigFormat::env}}),
            FileError::parse((tmp / "any.env").string(), 1));
  EXPECT_EQ(load_documents(List{{tmp / "ok.json", ConfigFormat::json}, {tmp / "missing", ConfigFormat::toml}}),
            std::nullopt);
  EXPECT_EQ(load_documents(List{}), std::nullopt);
}

}  // namespace
}  // namespace vc
