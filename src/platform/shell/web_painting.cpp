#include "platform/shell/web_painting.hpp"

#include <array>
#include <cstdlib>

namespace vc::shell {

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dri, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

bool paint_on_cpu(bool render_node, std::string_view libgl_always_software) {
  // Mesa's own reading of a boolean variable: these mean no, anything else set means yes.
  static constexpr std::array<std::string_view, 5> kNo = {"", "0", "false", "no", "n"};
  for (std::string_view no : kNo)
    if (libgl_always_software == no) return !render_node;
  return true;
}

void choose_web_painting() {
  // Without a graphics processor, WebKit paints through Mesa's emulation of one, which
  // compiles a shader program with LLVM for every new kind of drawing: on two cores the
  // first screen waited some 200 ms for it. Painting on the CPU needs none of that.
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (paint_on_cpu(has_render_node("/dev/dri"), software ? software : ""))
    ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
}

}  // namespace vc::shell
