/*
 * Walks an absolute path from the root, one component at a time, with `at` holding the part
 * already free of links. A link's target is put in front of the components still to come and the
 * walk starts again at the root. The first missing component ends it.
 */
#include "engine_roads/resolve.hpp"

#include <sys/stat.h>

#include <vector>

namespace vc::roads {

namespace fs = std::filesystem;

Resolved resolve(const fs::path& path) {
  Resolved r;
  std::vector<fs::path> rest(path.begin(), path.end());
  fs::path at = "/";
  std::size_t i = 1;  // past the root
  int hops = 0;
  while (i < rest.size()) {
    const fs::path next = at / rest[i];
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) {
      // Missing from here on: the rest is where a write would create it.
      for (std::size_t j = i; j < rest.size(); ++j) at /= rest[j];
      r.real = at.lexically_normal();
      return r;
    }
    // Follows at most 39 links; later ones are taken as plain components, so a link to itself
    // still ends the loop.
    if (S_ISLNK(st.st_mode) && ++hops < 40) {
      r.through_link = true;
      std::error_code ec;
      const fs::path target = fs::read_symlink(next, ec);
      // A relative target starts at the link's own folder: with /h/x linked to d/x, /h/x/f goes on
      // as /h/d/x/f.
      const fs::path joined = (target.is_absolute() ? target : at / target).lexically_normal();
      struct stat tst;
      // Unlike lstat, stat follows the whole chain, so it fails when the last target is missing.
      if (::stat(next.c_str(), &tst) != 0) r.dangling = true;
      std::vector<fs::path> again(joined.begin(), joined.end());
      for (std::size_t j = i + 1; j < rest.size(); ++j) again.push_back(rest[j]);
      rest = std::move(again);
      at = "/";
      i = 1;
      continue;
    }
    at = next;
    ++i;
  }
  r.real = at.lexically_normal();
  return r;
}

}  // namespace vc::roads
