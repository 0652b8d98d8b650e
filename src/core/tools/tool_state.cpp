#include "core/tools/tool_state.hpp"

namespace vc {
namespace {

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

Json tool_state_json(const ToolInspection& inspection) {
  Json state = Json::object();
  state["id"] = inspection.id;
  state["kind"] = inspection.kind;
  state["installed"] = inspection.installed;
  state["connected"] = inspection.connected;
  state["outdated"] = inspection.outdated;
  state["model"] = text_or_null(inspection.model);
  state["flag"] = inspection.flag ? Json(tool_flag_word(*inspection.flag)) : Json(nullptr);
  state["detail"] = text_or_null(inspection.detail);
  state["line"] = inspection.line;
  state["files"] = inspection.files;
  return state;
}

}  // namespace vc
