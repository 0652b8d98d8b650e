#include "platform/base/allocator.hpp"

#include <malloc.h>

namespace vc {

void keep_freed_memory() {
  // Fixed values stop glibc's own adjustment, which raises the mapping threshold to the
  // size of each mapped block freed (up to 32 MiB) and the trim threshold to twice that;
  // these stay well within what it reaches on its own. A refusal keeps the defaults,
  // which are only slower.
  (void)::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  (void)::mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

}  // namespace vc
