#include <gtest/gtest.h>

#include <string>

#include "core/rules/writable_tools.hpp"

namespace vc {
namespace {

TEST(WritableTools, ExactlyTheSevenCodes) {
  for (const char* tool : {"cc", "cx", "oc", "cd", "km", "gm", "wb"}) EXPECT_TRUE(ensure_writable_tool(tool)) << tool;
  for (std::string tool : {"ch", "ag", "ds", "", "c", "CC", "Cc", "cc ", " cc", "ccx", "zz"}) {
    auto gate = ensure_writable_tool(tool);
    ASSERT_FALSE(gate) << tool;
    EXPECT_EQ(gate.error(), Problem::refused());
  }
  EXPECT_FALSE(ensure_writable_tool(std::string("cc\0", 3)));
}

}  // namespace
}  // namespace vc
