/*
 * Decides from two environment variables whether a finding counts, and formats a finding as one
 * line of text. The variables are read at the first call of finding_counts and kept, so a later
 * change to the environment has no effect.
 */
#include "engine_roads/findings.hpp"

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

namespace vc::roads {

namespace {

// Empty words are dropped: "a,,b" gives a and b. A variable set to nothing gives an empty list,
// not `unset`.
std::vector<std::string> words(const char* variable, const std::vector<std::string>& unset) {
  std::vector<std::string> list;
  const char* v = std::getenv(variable);
  if (!v) return unset;
  std::stringstream in(v);
  std::string word;
  while (std::getline(in, word, ','))
    if (!word.empty()) list.push_back(word);
  return list;
}

bool names(const Finding& f, const std::vector<std::string>& list) {
  for (const auto& w : list)
    if (w == f.check || f.tags.contains(w)) return true;
  return false;
}

}  // namespace

bool finding_counts(const Finding& finding) {
  static const std::vector<std::string> ignored =
      words("VC_ROADS_IGNORE", std::vector<std::string>(std::begin(kKnownOpen), std::end(kKnownOpen)));
  static const std::vector<std::string> only = words("VC_ROADS_ONLY", {});
  // The ignore list goes first, so a finding named in both lists does not count.
  if (names(finding, ignored)) return false;
  return only.empty() || names(finding, only);
}

std::string finding_text(const Finding& f) {
  std::string tags;
  for (const auto& t : f.tags) tags += (tags.empty() ? "" : ",") + t;
  return "check=" + f.check + " step=" + std::to_string(f.step) + " tool=" + f.tool + " file=" + f.file +
         " tags=" + (tags.empty() ? "-" : tags) + ": " + f.detail;
}

}  // namespace vc::roads
