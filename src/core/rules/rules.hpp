// The rules document that steers every installed copy, and its built-in values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vc {

struct Download {
  std::string url;
  bool operator==(const Download&) const = default;
};

struct Rules {
  std::string latest;
  std::optional<std::string> minVersion;
  std::string downloadUrl;
  std::map<std::string, Download> downloads;
  std::map<std::string, std::vector<std::string>> defaults;
  std::map<std::string, std::vector<std::string>> hidden;
  std::map<std::string, std::vector<std::string>> blocked;
  bool operator==(const Rules&) const = default;
};

Rules default_rules();

}  // namespace vc
