#include "core/tools/file_plan.hpp"

#include <algorithm>

#include "platform/fs/whole_file.hpp"

namespace vc {

std::vector<FilePlan> single_file_plan(std::filesystem::path path, ConfigFormat format,
                                       std::vector<ConfigEdit> edits) {
  std::vector<FilePlan> plans;
  plans.push_back(FilePlan{std::move(path), format, std::move(edits)});
  return plans;
}

PlanRead read_for_plan(const std::filesystem::path& path, ConfigFormat format) {
  PlanRead read;
  read.basis.emplace();
  auto bytes = read_whole_file(path);
  if (!bytes) return read;
  if (auto document = parse_document(format, *bytes)) {
    read.owned = std::make_shared<const Document>(std::move(*document));
    read.document = read.owned.get();
  }
  read.basis->bytes = std::move(*bytes);
  return read;
}

std::vector<std::string> model_then_usable(const std::string& model, const std::vector<std::string>& usable) {
  std::vector<std::string> ids;
  ids.reserve(usable.size() + 1);
  ids.push_back(model);
  ids.insert(ids.end(), usable.begin(), usable.end());
  return ids;
}

void remove_entries_by_id(Json& list, const std::vector<std::string>& ids) {
  if (!list.is_array()) return;
  Json kept = Json::array();
  for (auto& element : list) {
    const auto id = element.find("id");  // end() for anything but an object
    const bool listed = id != element.end() && id->is_string() &&
                        std::find(ids.begin(), ids.end(), id->get_ref<const std::string&>()) != ids.end();
    if (!listed) kept.push_back(std::move(element));
  }
  list = std::move(kept);
}

}  // namespace vc
