#include "engine_roads/file_modes_bind.hpp"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vc::roads {

namespace {

// CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER: what lets root past a mode.
constexpr __u32 kModeCaps = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool set_effective(bool with_mode_caps, bool& had) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  had = (data[0].effective & kModeCaps) != 0;
  if (with_mode_caps)
    data[0].effective |= data[0].permitted & kModeCaps;
  else
    data[0].effective &= ~kModeCaps;
  // Capabilities belong to the thread: this call leaves every other thread as it was.
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

ModesBind::ModesBind() {
  bool had = false;
  if (!set_effective(false, had)) {
    // A sandbox that refuses capset: the steps run as they are, modes binding or not;
    // no check of the oracle's counts on a mode binding.
    static bool told = false;
    if (!told) std::fprintf(stderr, "engine_roads: cannot drop the capabilities that override file modes\n");
    told = true;
    return;
  }
  dropped_ = had;
}

ModesBind::~ModesBind() {
  bool had = false;
  if (dropped_ && !set_effective(true, had)) {
    std::fprintf(stderr, "engine_roads: cannot take back the capabilities that override file modes\n");
    std::abort();
  }
}

}  // namespace vc::roads
