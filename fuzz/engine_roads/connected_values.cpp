/*
 * Compares the parsed files of one tool with what a finished connection must have put there.
 * missing_ours chooses the places by the tool's number, reads them through text_at and hands each
 * comparison to a Lacks, whose first failure becomes the answer. The caller must pass the values
 * in the order that the file numbers below stand for. Without a model, the checks that depend on
 * one are left out.
 */
#include "engine_roads/connected_values.hpp"

#include "engine_roads/service.hpp"
#include "engine_roads/tools.hpp"

namespace vc::roads {

namespace {

// A missing file, a missing value and a value that is no string all read as an empty text, so each
// fails the comparison with a key or an address that is not empty.
std::string text_at(const std::optional<Json>& file, const ValuePath& path) {
  if (!file) return {};
  const Json* v = find_value(*file, path);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

class Lacks {
 public:
  // Later failures are dropped, so the order of the checks decides which lack is reported. Checks
  // that build on an earlier one can therefore run without a guard.
  void need(bool ok, const std::string& what) {
    if (!ok && text_.empty()) text_ = what;
  }
  std::optional<std::string> result() const { return text_.empty() ? std::nullopt : std::optional<std::string>(text_); }

 private:
  std::string text_;
};

bool starts_with_origin(const std::string& s) { return s.starts_with(kOrigin); }

}  // namespace

std::optional<std::string> missing_ours(std::size_t tool, const std::vector<std::optional<Json>>& v,
                                        const std::string& key, const std::optional<std::string>& model) {
  Lacks lacks;
  const std::string& p = brand_key();
  // A file number beyond the end of the list reads as empty, so a short list is reported as a lack
  // and not read out of bounds.
  auto at = [&](std::size_t file, const ValuePath& path) { return file < v.size() ? text_at(v[file], path) : std::string(); };
  switch (tool) {
    case 0:
      lacks.need(at(0, value_path({"env", "ANTHROPIC_AUTH_TOKEN"})) == key, "env.ANTHROPIC_AUTH_TOKEN is not the key");
      lacks.need(at(0, value_path({"env", "ANTHROPIC_BASE_URL"})) == kOrigin, "env.ANTHROPIC_BASE_URL is not the service");
      if (model) lacks.need(at(0, value_path({"env", "ANTHROPIC_MODEL"})) == *model, "env.ANTHROPIC_MODEL is not the model");
      break;
    case 1:
      lacks.need(at(0, {"model_providers", p, "experimental_bearer_token"}) == key, "the provider's token is not the key");
      // Here the address must match to its end, with "/v1" after the origin. The tools checked
      // through starts_with_origin may have any path there.
      lacks.need(at(0, {"model_providers", p, "base_url"}) == std::string(kOrigin) + "/v1", "the provider's base_url is not the service");
      lacks.need(at(0, value_path({"model_provider"})) == p, "model_provider is not ours");
      if (model) lacks.need(at(0, value_path({"model"})) == *model, "model is not the model");
      break;
    case 2:
      lacks.need(at(0, {"provider", p, "options", "apiKey"}) == key, "the provider's apiKey is not the key");
      lacks.need(starts_with_origin(at(0, {"provider", p, "options", "baseURL"})), "the provider's baseURL is not the service");
      // This tool names a model together with its provider: for the model "m1" the expected text
      // is p followed by "/m1".
      if (model) lacks.need(at(0, value_path({"model"})) == p + "/" + *model, "model is not ours");
      break;
    case 3: {
      lacks.need(at(1, value_path({"inferenceGatewayApiKey"})) == key, "inferenceGatewayApiKey is not the key");
      lacks.need(at(1, value_path({"inferenceGatewayBaseUrl"})) == kOrigin, "inferenceGatewayBaseUrl is not the service");
      lacks.need(at(0, value_path({"deploymentMode"})) == "3p", "deploymentMode is not 3p");
      lacks.need(at(2, value_path({"appliedId"})) == claude_entry_id(), "appliedId is not our entry");
      // Only the first element counts, and it must be a plain string. An object in its place reads
      // as empty and is reported.
      if (model) lacks.need(at(1, ValuePath{"inferenceModels", std::size_t{0}}) == *model, "inferenceModels does not begin with the model");
      break;
    }
    case 4: {
      if (model) {
        const std::string m = p + "/" + *model;
        lacks.need(at(0, value_path({"default_model"})) == m, "default_model is not ours");
        // The provider's name is not fixed, so it is taken from the model's own table and then
        // followed to the key and the address. If it is empty, the lack noted on the next line
        // stands and the failures after it change nothing.
        const std::string provider = at(0, {"models", m, "provider"});
        lacks.need(!provider.empty(), "the model's table is missing");
        lacks.need(at(0, {"providers", provider, "api_key"}) == key, "the model's provider does not hold the key");
        lacks.need(starts_with_origin(at(0, {"providers", provider, "base_url"})), "the model's provider is not the service");
      }
      // Providers of models the plan no longer names stay as they were (the record keeps
      // them for restore), so only some provider of ours need hold the key.
      bool any = false;
      const Json* providers = v.size() > 0 && v[0] ? find_value(*v[0], value_path({"providers"})) : nullptr;
      if (providers && providers->is_object())
        for (auto it = providers->begin(); it != providers->end(); ++it)
          if (it.key().starts_with(p) && it.value().is_object() && it.value().value("api_key", "") == key) any = true;
      lacks.need(any, "no provider of ours holds the key");
      break;
    }
    case 5:
      lacks.need(at(0, value_path({"GEMINI_API_KEY"})) == key, "GEMINI_API_KEY is not the key");
      lacks.need(at(0, value_path({"GOOGLE_GEMINI_BASE_URL"})) == kOrigin, "GOOGLE_GEMINI_BASE_URL is not the service");
      if (model) lacks.need(at(1, value_path({"model", "name"})) == *model, "model.name is not the model");
      break;
    default: {
      // One single entry must hold the key, the address and, when given, the model. A key in one
      // entry and the address in another do not add up to a connection.
      bool found = false;
      const Json* list = v.size() > 0 && v[0] ? find_value(*v[0], value_path({"models"})) : nullptr;
      if (list && list->is_array())
        for (const auto& e : *list)
          if (e.is_object() && e.value("apiKey", "") == key && starts_with_origin(e.value("url", "")) &&
              (!model || e.value("id", "") == *model))
            found = true;
      lacks.need(found, model ? "no entry of the model holds the key and the service" : "no entry holds the key and the service");
      break;
    }
  }
  return lacks.result();
}

}  // namespace vc::roads
