// The huge-page advice on a large buffer: the mapping that holds it is marked, and
// buffers too small to hold a whole page, or not page-aligned, are handled.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/base/huge_pages.hpp"

namespace vc {
namespace {

// The VmFlags of the mapping of this process that contains `address`.
std::string vm_flags_at(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (line.find('-') < line.find(' ') && range >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line;
    }
  }
  return "";
}

TEST(AdviseHugePages, MarksTheMappingOfALargeBuffer) {
  if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) GTEST_SKIP() << "no huge pages in this kernel";
  constexpr std::size_t size = 64u << 20;
  // Not page-aligned on purpose: the advice covers the whole pages inside.
  const std::unique_ptr<char[]> buffer(new char[size + 17]);
  char* data = buffer.get() + 17;
  EXPECT_EQ(vm_flags_at(data + size / 2).find(" hg"), std::string::npos);
  advise_huge_pages(data, size);
  EXPECT_NE(vm_flags_at(data + size / 2).find(" hg"), std::string::npos) << vm_flags_at(data + size / 2);
  // The buffer is still all there to write.
  for (std::size_t i = 0; i < size; i += 4096) data[i] = 1;
  data[size - 1] = 1;
}

TEST(AdviseHugePages, BuffersWithoutAWholePageAreLeftAlone) {
  char small[100];
  advise_huge_pages(small, sizeof small);
  advise_huge_pages(small, 0);
  advise_huge_pages(nullptr, 0);
  SUCCEED();
}

}  // namespace
}  // namespace vc
