// What a failed list of writes leaves in place, when a third program changes the files
// at the moments the writes and their undo meet them.
#include <gtest/gtest.h>

#include <atomic>

#include "core/engine/planned_write.hpp"
#include "support/file_checks.hpp"
#include "support/temp_dir.hpp"
#include "unit/engine_faults/file_call_hooks.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

struct InPlaceCase {
  const char* name;
  std::function<void(const fs::path& dir)> hook;  // installs the third program
  FileErrorKind kind;
  std::vector<bool> in_place;
  std::string a_after;  // what the first file holds at the end
};

TEST(ApplyPlannedWrites, TellsWhichWritesStayedInPlace) {
  // The third program acts when the second write flushes its temporary file: after the
  // first write landed, before the second one compares.
  const auto at_second_flush = [](std::function<void(const fs::path&)> act) {
    return [=](const fs::path& dir) {
      auto seen = std::make_shared<std::atomic<int>>(0);
      test::on_temp_sync([=](const fs::path&) {
        if (++*seen == 2) act(dir);
      });
    };
  };
  const std::vector<InPlaceCase> cases = {
      {"the second write races: the first is undone", at_second_flush([](const fs::path& d) { write_file(d / "b", "theirs"); }),
       FileErrorKind::race, {false, false, false}, "a0"},
      {"the first file changes again before its undo: it stays",
       at_second_flush([](const fs::path& d) {
         write_file(d / "a", "a1+theirs");
         write_file(d / "b", "theirs");
       }),
       FileErrorKind::race, {true, false, false}, "a1+theirs"},
      {"the second write lands and is changed at once: it stays, the first is undone",
       [](const fs::path& dir) {
         auto done = std::make_shared<std::atomic<bool>>(false);
         test::on_open_for_read([=](const fs::path& p) {
           if (*done || p.filename() != "b" || read_file(p) != "b1") return;
           *done = true;
           write_file(p, "b1+theirs");
         });
         (void)dir;
       },
       FileErrorKind::race, {false, true, false}, "a0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    const fs::path d = tmp.path();
    write_file(d / "a", "a0");
    write_file(d / "b", "b0");
    c.hook(d);
    auto r = apply_planned_writes({{d / "a", "a0", "a1"}, {d / "b", "b0", "b1"}, {d / "c", std::nullopt, "c1"}});
    test::clear_file_call_hooks();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().error.kind, c.kind);
    EXPECT_EQ(r.error().error.file, (d / "b").string());
    EXPECT_EQ(r.error().in_place, c.in_place);
    EXPECT_EQ(read_file(d / "a"), c.a_after);
    EXPECT_FALSE(fs::exists(d / "c"));
  }
}

TEST(ApplyPlannedWrites, WriteThatHadNothingToDoNeverStaysInPlace) {
  test::TempDir tmp;
  const fs::path d = tmp.path();
  write_file(d / "same", "s");
  write_file(d / "other", "theirs");
  auto r = apply_planned_writes({{d / "same", "s", "s"}, {d / "other", "ours", "x"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().in_place, (std::vector<bool>{false, false}));
  EXPECT_TRUE(apply_planned_writes({{d / "same", "s", "s"}}));
}

}  // namespace
}  // namespace vc
