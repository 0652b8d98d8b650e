// Permission tests must not pass only because root ignores permission bits: the case
// runs in a forked child that has given up root for nobody/nogroup.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace vc::test {

inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNogroupGid = 65534;

// Hands a file or folder (and everything under a folder) to nobody:nogroup. A no-op
// when the tests do not run as root.
void give_to_nobody(const std::filesystem::path& p);

// Runs `body` in a forked child as nobody (supplementary groups dropped) and returns
// the text it produced. When the process is not root it already lacks the privilege,
// so the child keeps its user. A child that cannot drop root or dies reports that as
// its text, which no test expects.
std::string run_unprivileged(const std::function<std::string()>& body);

}  // namespace vc::test
