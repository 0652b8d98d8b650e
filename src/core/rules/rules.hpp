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

// Field names are the document's keys. Maps are looked up by exact key.
struct Rules {
  std::string latest;
  std::optional<std::string> minVersion;  // none: no minimum
  std::string downloadUrl;
  std::map<std::string, Download> downloads;                 // platform tag -> page
  std::map<std::string, std::vector<std::string>> defaults;  // tool -> recommended ids, best first
  std::map<std::string, std::vector<std::string>> hidden;    // tool -> leading words of ids never offered
  std::map<std::string, std::vector<std::string>> blocked;   // tool -> app versions that may not write it
  bool operator==(const Rules&) const = default;
};

// The values in force until a document from the service replaces them.
Rules default_rules();

}  // namespace vc
