#include "core/tools/plan_claude_desktop.hpp"

#include "core/doc/document_paths.hpp"
#include "core/tools/tool_catalogue.hpp"

namespace vc {
namespace {

Json inference_models(const PlanInput& in) {
  Json list = Json::array({in.model});
  std::size_t others = 0;
  for (const auto& id : in.usable) {
    if (others == MAX_INFERENCE_MODELS) break;
    if (id == in.model) continue;
    list.push_back(id);
    ++others;
  }
  return list;
}

Json library_entries(const PlanRead& index, const Brand& brand) {
  Json entries = Json::array();
  if (index.document)
    if (auto existing = get_at_path(*index.document, {"entries"}); existing && existing->is_array())
      entries = std::move(*existing);
  remove_entries_by_id(entries, {brand.claude_desktop_entry_id});
  entries.push_back(Json::object({{"id", brand.claude_desktop_entry_id}, {"name", brand.name}}));
  return entries;
}

}  // namespace

std::vector<FilePlan> plan_claude_desktop(const ToolEnv& env, const PlanInput& in) {
  return plan_claude_desktop(env, in, read_for_plan);
}

std::vector<FilePlan> plan_claude_desktop(const ToolEnv& env, const PlanInput& in, const PlanReader& read) {
  const Brand& brand = *env.brand;
  const auto files = tool_config_files(env, "cd");
  const auto& config = files[0];
  const auto& entry = files[1];
  const auto& index = files[2];
  auto index_read = read(index.path, index.format);
  // Not the catalogue's order: the entry, then the index that applies it, then the switch
  // to third-party mode. The index's list and bytes can be large: they are moved into
  // the plan, never copied.
  std::vector<FilePlan> plans;
  plans.push_back(FilePlan{entry.path, entry.format,
                           {set_key({"inferenceProvider"}, "gateway"),
                            set_key({"inferenceGatewayBaseUrl"}, in.base),
                            set_key({"inferenceGatewayApiKey"}, in.key),
                            set_key({"inferenceGatewayAuthScheme"}, "bearer"),
                            set_key({"inferenceModels"}, inference_models(in))}});
  std::vector<ConfigEdit> index_edits;
  index_edits.push_back(set_key({"entries"}, library_entries(index_read, brand)));
  index_edits.push_back(set_key({"appliedId"}, brand.claude_desktop_entry_id));
  plans.push_back(FilePlan{index.path, index.format, std::move(index_edits), std::move(index_read.basis)});
  plans.push_back(FilePlan{config.path, config.format, {set_key({"deploymentMode"}, "3p")}});
  return plans;
}

}  // namespace vc
