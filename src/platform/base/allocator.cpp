#include "platform/base/allocator.hpp"

#include <malloc.h>

namespace vc {

void keep_freed_memory() {
  // glibc raises both thresholds on its own as mapped blocks are freed, up to these
  // very values (the mapping threshold's ceiling and twice it), but only after fresh
  // pages were paid for again and again; set fixed, they hold from the start. A refusal
  // keeps the defaults, which are only slower.
  (void)::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  (void)::mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace vc
