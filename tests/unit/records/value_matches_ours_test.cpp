#include <gtest/gtest.h>

#include "core/doc/document.hpp"
#include "core/engine/fingerprint.hpp"
#include "core/engine/value_matches_ours.hpp"

namespace vc {
namespace {

Document parsed(ConfigFormat format, const std::string& text) {
  auto doc = parse_document(format, text);
  EXPECT_TRUE(doc) << text;
  return std::move(*doc);
}

Field set_field(KeyPath path, const Json& ours) { return Field{std::move(path), nullptr, fingerprint(ours), {}}; }
Field removed_field(KeyPath path) { return Field{std::move(path), Json("old"), std::nullopt, {}}; }
// A run stopped between its record and its file: the record names this run's value and
// the earlier run's that the file still holds.
Field field_after_a_stop(KeyPath path, const Json& ours, const Json& earlier) {
  Field f = set_field(std::move(path), ours);
  f.earlier_ours = fingerprint(earlier);
  return f;
}

struct Case {
  const char* name;
  ConfigFormat format;
  std::string text;
  Field field;
  bool ours;
};

TEST(ValueMatchesOurs, AbsentPresentAndFingerprints) {
  const Case cases[] = {
      {"removed and still absent", ConfigFormat::json, R"({"env": {}})",
       removed_field({"env", "CLAUDE_CODE_USE_BEDROCK"}), true},
      {"removed, then added back by the user", ConfigFormat::json, R"({"env": {"CLAUDE_CODE_USE_BEDROCK": "1"}})",
       removed_field({"env", "CLAUDE_CODE_USE_BEDROCK"}), false},
      {"removed, then added back as null", ConfigFormat::json, R"({"apiKeyHelper": null})",
       removed_field({"apiKeyHelper"}), false},
      {"set and unchanged", ConfigFormat::json, R"({"env": {"ANTHROPIC_MODEL": "m"}})",
       set_field({"env", "ANTHROPIC_MODEL"}, "m"), true},
      {"set, then changed", ConfigFormat::json, R"({"env": {"ANTHROPIC_MODEL": "other"}})",
       set_field({"env", "ANTHROPIC_MODEL"}, "m"), false},
      {"set, then deleted", ConfigFormat::json, R"({"env": {}})", set_field({"env", "ANTHROPIC_MODEL"}, "m"),
       false},
      {"set, then the parent deleted", ConfigFormat::json, "", set_field({"env", "ANTHROPIC_MODEL"}, "m"), false},
      {"an object whose members a tool reordered", ConfigFormat::json,
       R"({"provider": {"vc": {"npm": "x", "name": "V"}}})",
       set_field({"provider", "vc"}, Json::parse(R"({"name":"V","npm":"x"})")), true},
      {"an integer where a float was written", ConfigFormat::json, R"({"n": 1})", set_field({"n"}, 1.0), false},
      {"TOML value", ConfigFormat::toml, "[model_providers.vc]\nbase_url = \"https://x/v1\" # ours\n",
       set_field({"model_providers", "vc", "base_url"}, "https://x/v1"), true},
      {"TOML inline table", ConfigFormat::toml, "[providers]\nvc = { type = \"openai\", api_key = \"k\" }\n",
       set_field({"providers", "vc"}, Json::parse(R"({"type":"openai","api_key":"k"})")), true},
      {"TOML key removed and absent", ConfigFormat::toml, "model = \"m\"\n", removed_field({"review_model"}), true},
      {"env: the later definition counts", ConfigFormat::env, "GEMINI_API_KEY=k\nGEMINI_API_KEY=user\n",
       set_field({"GEMINI_API_KEY"}, "k"), false},
      {"env, quoted as written by us", ConfigFormat::env, "K=\"a b\"\n", set_field({"K"}, "a b"), true},
      {"env removed and absent", ConfigFormat::env, "# K=1\n", removed_field({"K"}), true},
      {"the earlier run's value a stopped run left", ConfigFormat::json, R"({"env": {"ANTHROPIC_MODEL": "a"}})",
       field_after_a_stop({"env", "ANTHROPIC_MODEL"}, "b", "a"), true},
      {"the stopped run's own value", ConfigFormat::json, R"({"env": {"ANTHROPIC_MODEL": "b"}})",
       field_after_a_stop({"env", "ANTHROPIC_MODEL"}, "b", "a"), true},
      {"after a stop, the user's own value", ConfigFormat::json, R"({"env": {"ANTHROPIC_MODEL": "c"}})",
       field_after_a_stop({"env", "ANTHROPIC_MODEL"}, "b", "a"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_matches_ours(parsed(c.format, c.text), c.field), c.ours) << c.name;
  }
}

}  // namespace
}  // namespace vc
