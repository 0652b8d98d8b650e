#include "core/tools/current_provider.hpp"

#include "core/doc/document_paths.hpp"
#include "core/doc/load_document.hpp"
#include "core/tools/tool_catalogue.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

std::optional<CurrentProvider> base_url(const std::optional<Json>& value) {
  if (!value || !value->is_string()) return std::nullopt;
  return CurrentProvider{CurrentProvider::Kind::base_url, value->get<std::string>()};
}

std::optional<Document> load_nth(const ToolEnv& env, std::string_view tool, std::size_t n) {
  const auto files = tool_config_files(env, tool);
  if (files.size() <= n) return std::nullopt;
  return load_document(files[n].path, files[n].format);
}

std::optional<CurrentProvider> read_string_at(const ToolEnv& env, std::string_view tool, const KeyPath& path) {
  auto document = load_nth(env, tool, 0);
  if (!document) return std::nullopt;
  return base_url(get_at_path(*document, path));
}

std::optional<CurrentProvider> codex_provider(const ToolEnv& env) {
  auto document = load_nth(env, "cx", 0);
  if (!document) return std::nullopt;
  const auto provider = get_at_path(*document, key_path({"model_provider"}));
  if (!provider || !provider->is_string()) return std::nullopt;
  const std::string name = provider->get<std::string>();
  if (name == "openai") return std::nullopt;
  const auto url = get_at_path(*document, KeyPath{"model_providers", name, "base_url"});
  if (!url) return CurrentProvider{CurrentProvider::Kind::provider_name, name};
  return base_url(url);
}

// The entry _meta.json applies, when its id can only name a file beside _meta.json.
std::optional<CurrentProvider> claude_desktop_provider(const ToolEnv& env) {
  const auto files = tool_config_files(env, "cd");
  if (files.size() < 3) return std::nullopt;
  const fs::path& meta_path = files[2].path;
  auto meta = load_document(meta_path, files[2].format);
  if (!meta) return std::nullopt;
  const auto applied = get_at_path(*meta, key_path({"appliedId"}));
  if (!applied || !applied->is_string()) return std::nullopt;
  const std::string id = applied->get<std::string>();
  if (id.find_first_of("/\\.") != std::string::npos) return std::nullopt;
  auto entry = load_document(meta_path.parent_path() / (id + ".json"), ConfigFormat::json);
  if (!entry) return std::nullopt;
  return base_url(get_at_path(*entry, key_path({"inferenceGatewayBaseUrl"})));
}

}  // namespace

std::optional<CurrentProvider> current_provider(const ToolEnv& env, std::string_view tool) {
  if (tool == "cc") return read_string_at(env, tool, key_path({"env", "ANTHROPIC_BASE_URL"}));
  if (tool == "cx") return codex_provider(env);
  if (tool == "gm") return read_string_at(env, tool, key_path({"GOOGLE_GEMINI_BASE_URL"}));
  if (tool == "cd") return claude_desktop_provider(env);
  return std::nullopt;
}

}  // namespace vc
