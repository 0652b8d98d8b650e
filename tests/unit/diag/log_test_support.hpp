// Helpers of the log tests: the written form of one field, and lines read back.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/diag/logger.hpp"
#include "core/diag/redaction.hpp"

namespace vc::test {

// What follows "key=" in the line that format_log_line writes for one field.
inline std::string written_value(std::string_view event, std::string_view key, std::string_view value,
                                 std::shared_ptr<const re2::RE2> home = nullptr) {
  Logger logger;
  logger.home_pattern = std::move(home);
  const std::string line = format_log_line(logger, "INFO", event, {{std::string(key), std::string(value)}});
  const std::string marker = " INFO " + std::string(event) + " " + std::string(key) + "=";
  const auto at = line.find(marker);
  if (at == std::string::npos || line.back() != '\n') return "<malformed line: " + line + ">";
  return line.substr(at + marker.size(), line.size() - at - marker.size() - 1);
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace vc::test
