// Where the web view paints: on the CPU when the machine has no graphics processor to
// render with, or Mesa is told to emulate one; through the GPU otherwise.
#include <gtest/gtest.h>

#include "platform/shell/web_painting.hpp"
#include "support/temp_dir.hpp"

namespace vc::shell {
namespace {

namespace fs = std::filesystem;

TEST(WebPainting, OnTheCpuWithoutARenderNodeOrWhenMesaEmulates) {
  struct Case {
    bool render_node;
    const char* libgl_always_software;
    bool cpu;
  };
  const Case cases[] = {
      {true, "", false},       {false, "", true},       {true, "1", true},      {true, "true", true},
      {true, "yes", true},     {true, "0", false},      {true, "false", false}, {true, "no", false},
      {true, "n", false},      {false, "0", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paint_on_cpu(c.render_node, c.libgl_always_software), c.cpu)
        << "render node " << c.render_node << ", LIBGL_ALWAYS_SOFTWARE=" << c.libgl_always_software;
}

TEST(WebPainting, ARenderNodeIsARenderDEntry) {
  struct Case {
    std::vector<const char*> entries;
    bool render_node;
  };
  const Case cases[] = {
      {{}, false},
      {{"card0"}, false},
      {{"card0", "by-path/pci-0000:00:02.0-render"}, false},
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const fs::path dri = dir / "dri";
    fs::create_directories(dri);
    for (const char* entry : c.entries) test::write_file(dri / entry, "");
    EXPECT_EQ(has_render_node(dri), c.render_node) << c.entries.size() << " entries";
  }
  test::TempDir none;
  EXPECT_FALSE(has_render_node(none / "no-such-folder"));
}

}  // namespace
}  // namespace vc::shell
