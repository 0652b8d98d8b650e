// A fuzz target with undefined behaviour on any input starting with 'U': fuzz/run.sh must
// stop on the sanitizer's report and keep it.
#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 'U') {
    volatile int big = std::numeric_limits<int>::max();
    volatile int sum = big + static_cast<int>(size);  // signed overflow
    (void)sum;
  }
  return 0;
}
