#include "core/tools/plan_workbuddy.hpp"

#include <algorithm>
#include <string>

#include "core/doc/document_paths.hpp"
#include "core/tools/model_family.hpp"
#include "core/tools/tool_catalogue.hpp"

namespace vc {
namespace {

std::vector<std::string> without_repeats(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const auto& id : ids)
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  return out;
}

Json model_entry(const Brand& brand, const PlanInput& in, const std::string& id) {
  Json entry = Json::object({{"id", id},
                             {"name", id + " \u00B7 " + brand.name},
                             {"vendor", brand.name},
                             {"apiKey", in.key},
                             {"url", v1_base(in) + "/chat/completions"},
                             {"supportsToolCall", true}});
  if (model_family(id) == ModelFamily::gpt) {
    entry["url"] = v1_base(in);
    entry["api"] = "openai-responses";
  }
  return entry;
}

}  // namespace

std::optional<Json> read_models_list(const Document& document) { return get_at_path(document, {"models"}); }

std::optional<Json> read_available_models(const Document& document) {
  return get_at_path(document, {"availableModels"});
}

std::vector<FilePlan> plan_workbuddy(const ToolEnv& env, const PlanInput& in) {
  return plan_workbuddy(env, in, read_for_plan);
}

std::vector<FilePlan> plan_workbuddy(const ToolEnv& env, const PlanInput& in, const PlanReader& read_file) {
  const auto file = tool_config_files(env, "wb").front();
  const auto ids = model_then_usable(in.model, in.usable);
  auto read = read_file(file.path, file.format);
  const auto& document = read.document;

  Json models = Json::array();
  if (document)
    if (auto existing = read_models_list(*document); existing && existing->is_array()) models = std::move(*existing);
  // Our earlier entries go, and so does any other entry that claims one of these ids.
  remove_entries_by_id(models, ids);
  const auto listed = without_repeats(ids);
  for (const auto& id : listed) models.push_back(model_entry(*env.brand, in, id));
  std::vector<ConfigEdit> edits;  // the list is moved in: an initializer list would copy it
  edits.push_back(set_key({"models"}, std::move(models)));

  // availableModels only grows, and only when the user's file already keeps one.
  if (document)
    if (auto available = read_available_models(*document); available && available->is_array()) {
      for (const auto& id : listed)
        if (std::find(available->begin(), available->end(), Json(id)) == available->end()) available->push_back(id);
      edits.push_back(set_key({"availableModels"}, std::move(*available)));
    }
  auto plans = single_file_plan(file.path, file.format, std::move(edits));
  plans.front().basis = std::move(read.basis);
  return plans;
}

}  // namespace vc
