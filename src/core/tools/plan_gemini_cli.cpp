#include "core/tools/plan_gemini_cli.hpp"

#include "core/tools/tool_catalogue.hpp"

namespace vc {

std::vector<FilePlan> plan_gemini_cli(const ToolEnv& env, const PlanInput& in) {
  const auto files = tool_config_files(env, "gm");
  return {
      FilePlan{files[0].path, files[0].format,
               {set_key({"GEMINI_API_KEY"}, in.key),
                set_key({"GOOGLE_GEMINI_BASE_URL"}, in.base),
                set_key({"GOOGLE_GENAI_API_VERSION"}, "v1beta")}},
      FilePlan{files[1].path, files[1].format,
               {set_key({"security", "auth", "selectedType"}, "gemini-api-key"),
                set_key({"model", "name"}, in.model)}},
  };
}

}  // namespace vc
