#include <re2/re2.h>
#include <gtest/gtest.h>

#include "core/diag/utf8_text.hpp"
#include "platform/base/utf8.hpp"
#include "unit/diag/log_test_support.hpp"

namespace vc {
namespace {

using namespace std::chrono;
using test::written_value;

TEST(LogTime, UtcWithZeroMilliseconds) {
  const auto leap_day = sys_days{year{2024} / February / 29} + hours{23} + minutes{5} + seconds{9} + milliseconds{987};
  EXPECT_EQ(log_time_text(leap_day), "2024-02-29T23:05:09.000Z");
  EXPECT_EQ(log_time_text(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

TEST(LogTime, ClockBefore1970CountsAsTheEpoch) {
  EXPECT_EQ(log_time_text(system_clock::time_point{} - hours{24 * 400}), "1970-01-01T00:00:00.000Z");
}

TEST(LogLine, WithoutFieldsHoldsTimeLevelAndEvent) {
  Logger logger;
  const std::string line = format_log_line(logger, "INFO", "startup", {});
  EXPECT_TRUE(RE2::FullMatch(line, R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.000Z INFO startup\n)")) << line;
}

TEST(LogLine, FieldsInTheirOrderSeparatedBySingleSpaces) {
  Logger logger;
  const std::string line = format_log_line(logger, "ERROR", "connect",
                                           {{"tool", "cc"}, {"model", "claude-x"}, {"result", "failed"}, {"e", ""}});
  EXPECT_EQ(line.substr(25), "ERROR connect tool=cc model=claude-x result=failed e=\"\"\n");
}

TEST(LogLine, StartupLineShowsTheHomeAsTilde) {
  Logger logger;
  logger.home_pattern = build_home_pattern("/home/ann");
  const std::string line = format_log_line(
      logger, "INFO", "startup",
      {{"version", "1.1.0"}, {"brand", "vellumcrest"}, {"os", "macos"}, {"arch", "x86_64"},
       {"data_dir", "/home/ann/Library/Application Support/Vellumcrest Desktop"}});
  EXPECT_EQ(line.substr(25),
            "INFO startup version=1.1.0 brand=vellumcrest os=macos arch=x86_64 "
            "data_dir=\"~/Library/Application Support/Vellumcrest Desktop\"\n");
}

// Values use no ASCII letters or digits, so no secret rule shortens them.
std::string dots(std::size_t n) { return std::string(n, '.'); }

TEST(LogValueCap, UiErrorMessageAndStackAreCut) {
  EXPECT_EQ(written_value("ui_error", "message", dots(301)), dots(300));
  EXPECT_EQ(written_value("ui_error", "stack", dots(5000)), dots(2000));
  EXPECT_EQ(written_value("ui_error", "detail", dots(5000)), dots(5000));
}

TEST(LogValueCap, OtherEventsKeepLongMessages) {
  EXPECT_EQ(written_value("connect", "message", dots(301)), dots(301));
  EXPECT_EQ(written_value("connect", "stack", dots(5000)), dots(5000));
}

TEST(LogValueCap, CutFallsOnACharacterBoundary) {
  // 299 bytes then a 2-byte character: 301 bytes, cut back to 299.
  EXPECT_EQ(written_value("ui_error", "message", dots(299) + "\u00e9"), dots(299));
  // 1999 bytes then a 4-byte character.
  EXPECT_EQ(written_value("ui_error", "stack", dots(1999) + "\U0001F600" + "x"), dots(1999));
}

TEST(LogValueCap, CutAfterRedaction) {
  // The key is redacted first; the cut then shortens the redacted text, never the key's.
  const std::string key = "vc-" + std::string(40, 'k');
  EXPECT_EQ(written_value("ui_error", "message", dots(295) + key), dots(295) + "[reda");
}

TEST(LogLineCap, LongLineIsCutAtACharacterBoundary) {
  Logger logger;
  // 3-byte characters: the value's own cap and the line cap both land inside one.
  std::string value;
  for (int i = 0; i < 200000; ++i) value += "\u20ac";
  const std::string line = format_log_line(logger, "INFO", "e", {{"k", value}, {"after", "x"}});
  ASSERT_EQ(line.back(), '\n');
  EXPECT_LE(line.size() - 1, LOG_LINE_MAX_BYTES);
  EXPECT_GT(line.size() - 1, LOG_LINE_MAX_BYTES - 3);
  EXPECT_TRUE(valid_utf8(line));
  EXPECT_EQ(line.find("after="), std::string::npos);
}

TEST(LogLineCap, HugeValueGivesAFullLineAndItsNewline) {
  Logger logger;
  const std::string line = format_log_line(logger, "INFO", "e", {{"k", dots(600000)}});
  EXPECT_EQ(line.size(), LOG_LINE_MAX_BYTES + 1);
}

TEST(LogLine, InvalidUtf8NeverBreaksTheLine) {
  Logger logger;
  logger.home_pattern = build_home_pattern("/home/ann");
  std::string junk;
  for (int b = 0; b < 256; ++b) junk.push_back(static_cast<char>(b));
  const std::string line = format_log_line(logger, "INFO", "e", {{"message", junk}, {"model", junk}, {"path", junk}});
  EXPECT_TRUE(valid_utf8(line));
  EXPECT_EQ(test::split_lines(line).size(), 1u);
}

}  // namespace
}  // namespace vc
