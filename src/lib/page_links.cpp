#include "lib/page_links.hpp"

#include <array>

#include "core/brand/brand.hpp"

namespace vc {
namespace {

struct ToolPages {
  std::string_view code;
  std::string_view docs_slug;    // the service's own page; empty when docs_page is a maker's
  std::string_view docs_page;    // the maker's page, when there is no slug
  std::string_view install_page; // the maker's install or download page
};

// The makers' own pages, fixed whatever the language.
constexpr std::array<ToolPages, 10> kToolPages = {{
    {"cc", "claude-code", "", "https://code.claude.com/docs/en/setup"},
    {"cx", "codex", "", "https://developers.openai.com/codex"},
    {"oc", "opencode", "", "https://opencode.ai/download"},
    {"cd", "", "https://claude.com/docs/cowork/3p/gateway", "https://claude.com/download"},
    {"km", "", "https://www.kimi.com/code/docs/en/kimi-code-cli/configuration/providers.html",
     "https://www.kimi.com/code/"},
    {"gm", "", "https://github.com/google-gemini/gemini-cli/blob/main/docs/get-started/authentication.md",
     "https://github.com/google-gemini/gemini-cli"},
    {"wb", "", "https://www.workbuddy.ai/docs/workbuddy/Quickstart", "https://www.workbuddy.ai/"},
    {"ch", "cherry-studio", "", "https://www.cherry-ai.com/download"},
    {"ag", "", "https://antigravity.google/docs/install", "https://antigravity.google/download"},
    {"ds", "deepseek-harness", "", "https://www.deepseek.com/en/download/"},
}};

std::string_view language_segment(std::string_view lang) {
  if (lang == "zh-CN") return "zh/";
  if (lang == "pt-BR") return "pt-br/";
  if (lang == "ru") return "";
  if (lang == "ko") return "ko/";
  if (lang == "de") return "de/";
  if (lang == "fr") return "fr/";
  if (lang == "ja") return "ja/";
  if (lang == "es") return "es/";
  if (lang == "hi") return "hi/";
  return "en/";
}

}  // namespace

std::string docs_url(std::string_view lang, std::string_view slug) {
  std::string url = brand().docs_origin;
  url += "/";
  url += language_segment(lang);
  url += "ai-tools/";
  url += slug;
  return url;
}

std::string download_url(const Rules& rules) {
  if (auto it = rules.downloads.find("mac-x64"); it != rules.downloads.end()) return it->second.url;
  return rules.downloadUrl;
}

std::optional<std::string> page_address(std::string_view page, std::string_view lang, const Rules& rules) {
  if (page == "workspace") return brand().bare_origin + "/workspace";
  if (page == "keys") return brand().bare_origin + "/workspace#workspace-api-keys";
  if (page == "update") return download_url(rules);
  for (const auto& t : kToolPages) {
    if (page.starts_with("docs-") && page.substr(5) == t.code)
      return t.docs_slug.empty() ? std::string(t.docs_page) : docs_url(lang, t.docs_slug);
    if (page.starts_with("install-") && page.substr(8) == t.code) return std::string(t.install_page);
  }
  return std::nullopt;
}

void open_page(std::string_view page, std::string_view lang, const Rules& rules, const UrlOpener& opener) {
  if (auto address = page_address(page, lang, rules)) opener(*address);
}

}  // namespace vc
