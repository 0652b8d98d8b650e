// Every benchmark program runs the code with the allocator set as the application sets it
// first thing at start, before anything a benchmark measures.
#include "platform/base/allocator.hpp"

namespace {

const bool kAllocatorSet = (vc::keep_freed_memory(), true);

}  // namespace
