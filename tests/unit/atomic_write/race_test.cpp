#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/engine/compare_and_write.hpp"
#include "file_checks.hpp"
#include "support/temp_dir.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::outcome;
using test::read_file;
using test::temp_files;
using test::write_file;

// Another program replacing the file the way editors do: write elsewhere, rename over.
void other_writer_replace(const fs::path& file, const std::string& bytes) {
  const fs::path side = file.parent_path() / "editor.swp";
  write_file(side, bytes);
  fs::rename(side, file);
}

TEST(CompareAndWriteRace, ChangeAfterTheCallersReadIsDetectedAndSurvives) {
  test::TempDir tmp;
  const fs::path file = tmp / "settings.json";
  write_file(file, R"({"model":"ours"})");
  const std::string read_by_caller = read_file(file);

  other_writer_replace(file, R"({"model":"theirs"})");

  EXPECT_EQ(outcome(compare_and_write(file, read_by_caller, R"({"model":"new"})")),
            error_text(FileErrorKind::race, file));
  EXPECT_EQ(read_file(file), R"({"model":"theirs"})");
  EXPECT_TRUE(temp_files(tmp.path()).empty());
}

TEST(CompareAndWriteRace, FileDeletedAfterTheCallersReadIsARace) {
  test::TempDir tmp;
  const fs::path file = tmp / "settings.json";
  write_file(file, "ours");
  fs::remove(file);
  EXPECT_EQ(outcome(compare_and_write(file, "ours", "new")), error_text(FileErrorKind::race, file));
  EXPECT_FALSE(fs::exists(file));
}

TEST(CompareAndWriteRace, BusyOtherWriterIsNeverOverwritten) {
  test::TempDir tmp;
  const fs::path file = tmp / "settings.json";
  write_file(file, "original");
  const std::string read_by_caller = read_file(file);

  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread other([&] {
    for (int i = 0; !stop.load(); ++i) {
      other_writer_replace(file, "theirs-" + std::to_string(i));
      written.fetch_add(1);
    }
  });
  while (written.load() == 0) std::this_thread::yield();

  int races = 0;
  for (int i = 0; i < 100; ++i) {
    auto r = compare_and_write(file, read_by_caller, "ours");
    if (!r && r.error().kind == FileErrorKind::race) ++races;
  }
  stop = true;
  other.join();

  EXPECT_EQ(races, 100);
  EXPECT_TRUE(read_file(file).starts_with("theirs-"));
  EXPECT_TRUE(temp_files(tmp.path()).empty());
}

TEST(CompareAndWriteRace, ReaderSeesOnlyWholeContents) {
  test::TempDir tmp;
  const fs::path file = tmp / "settings.json";
  const std::string a(8192, 'a');
  const std::string b(8192, 'b');
  write_file(file, a);

  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      std::string seen = read_file(file);
      if (seen != a && seen != b) torn.fetch_add(1);
      reads.fetch_add(1);
    }
  });

  std::string current = a;
  for (int i = 0; i < 100; ++i) {
    const std::string& next = current == a ? b : a;
    ASSERT_EQ(outcome(compare_and_write(file, current, next)), "ok");
    current = next;
  }
  while (reads.load() < 100) std::this_thread::yield();
  stop = true;
  reader.join();

  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(read_file(file), current);
}

}  // namespace
}  // namespace vc
