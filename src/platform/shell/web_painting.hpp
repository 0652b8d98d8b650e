// How the web view paints: through the graphics processor where the machine has one, on
// the CPU where it has none. WebKit reads its choice from the environment once, when it
// starts, so it is made before any WebKit code runs.
#pragma once

#include <filesystem>
#include <string_view>

namespace vc::shell {

// Whether `dri` (the kernel's folder of graphics devices) holds a render node
// ("renderD" and a number): without one, OpenGL is Mesa's software emulation.
bool has_render_node(const std::filesystem::path& dri);

// Whether pages are best painted on the CPU: no render node, or Mesa told to emulate in
// software (LIBGL_ALWAYS_SOFTWARE, a boolean as Mesa reads it; empty when unset).
bool paint_on_cpu(bool render_node, std::string_view libgl_always_software);

// Sets WEBKIT_SKIA_ENABLE_CPU_RENDERING when paint_on_cpu says so for this machine and
// the variable is not set already (the user's own choice stands). Call before any thread
// starts: it changes the environment.
void choose_web_painting();

}  // namespace vc::shell
