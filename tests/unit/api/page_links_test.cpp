#include <gtest/gtest.h>

#include "core/brand/brand.hpp"
#include "lib/commands/open.hpp"
#include "lib/page_links.hpp"
#include "service_fixture.hpp"

namespace vc {
namespace {

std::string docs(const std::string& rest) { return brand().docs_origin + "/" + rest; }

TEST(PageLinks, ServicePagesAndDocumentationByLanguage) {
  const Rules rules = default_rules();
  struct Case {
    const char* page;
    const char* lang;
    std::string address;
  };
  const Case cases[] = {
      {"workspace", "en", brand().bare_origin + "/workspace"},
      {"keys", "ja", brand().bare_origin + "/workspace#workspace-api-keys"},
      {"update", "en", brand().bare_origin + "/workspace"},
      {"docs-cc", "ru", docs("ai-tools/claude-code")},
      {"docs-cc", "en", docs("en/ai-tools/claude-code")},
      {"docs-ds", "zh-CN", docs("zh/ai-tools/deepseek-harness")},
      {"docs-ds", "zh-HK", docs("en/ai-tools/deepseek-harness")},
      {"docs-oc", "pt-BR", docs("pt-br/ai-tools/opencode")},
      {"docs-cx", "ko", docs("ko/ai-tools/codex")},
      {"docs-cx", "de", docs("de/ai-tools/codex")},
      {"docs-cx", "fr", docs("fr/ai-tools/codex")},
      {"docs-cx", "ja", docs("ja/ai-tools/codex")},
      {"docs-cx", "es", docs("es/ai-tools/codex")},
      {"docs-ch", "hi", docs("hi/ai-tools/cherry-studio")},
      {"docs-ch", "", docs("en/ai-tools/cherry-studio")},
      {"docs-ch", "zh-cn", docs("en/ai-tools/cherry-studio")},
      {"docs-ch", "RU", docs("en/ai-tools/cherry-studio")},
      {"docs-ch", "pt", docs("en/ai-tools/cherry-studio")},
  };
  for (const auto& c : cases) EXPECT_EQ(page_address(c.page, c.lang, rules), c.address) << c.page << " " << c.lang;
}

TEST(PageLinks, MakersPagesAreFixedAndSecure) {
  const Rules rules = default_rules();
  const char* fixed[] = {"install-cc", "install-cx", "install-oc", "docs-cd", "install-cd", "docs-km", "install-km",
                         "docs-gm",    "install-gm", "docs-wb",    "install-wb", "install-ch", "docs-ag", "install-ag",
                         "install-ds"};
  std::set<std::string> seen;
  for (const char* page : fixed) {
    auto en = page_address(page, "en", rules);
    ASSERT_TRUE(en) << page;
    for (const char* lang : {"ru", "zh-CN", "pt-BR", "ja", "xx"}) EXPECT_EQ(page_address(page, lang, rules), en) << page;
    EXPECT_TRUE(en->starts_with("https://")) << *en;
    EXPECT_FALSE(en->starts_with(brand().docs_origin)) << *en;
    seen.insert(*en);
  }
  EXPECT_EQ(seen.size(), 15u);  // fifteen distinct pages
}

TEST(PageLinks, EveryToolPageWord) {
  const Rules rules = default_rules();
  const std::pair<const char*, std::string> pages[] = {
      {"docs-cc", docs("en/ai-tools/claude-code")},
      {"install-cc", "https://code.claude.com/docs/en/setup"},
      {"docs-cx", docs("en/ai-tools/codex")},
      {"install-cx", "https://developers.openai.com/codex"},
      {"docs-oc", docs("en/ai-tools/opencode")},
      {"install-oc", "https://opencode.ai/download"},
      {"docs-cd", "https://claude.com/docs/cowork/3p/gateway"},
      {"install-cd", "https://claude.com/download"},
      {"docs-km", "https://www.kimi.com/code/docs/en/kimi-code-cli/configuration/providers.html"},
      {"install-km", "https://www.kimi.com/code/"},
      {"docs-gm", "https://github.com/google-gemini/gemini-cli/blob/main/docs/get-started/authentication.md"},
      {"install-gm", "https://github.com/google-gemini/gemini-cli"},
      {"docs-wb", "https://www.workbuddy.ai/docs/workbuddy/Quickstart"},
      {"install-wb", "https://www.workbuddy.ai/"},
      {"docs-ch", docs("en/ai-tools/cherry-studio")},
      {"install-ch", "https://www.cherry-ai.com/download"},
      {"docs-ag", "https://antigravity.google/docs/install"},
      {"install-ag", "https://antigravity.google/download"},
      {"docs-ds", docs("en/ai-tools/deepseek-harness")},
      {"install-ds", "https://www.deepseek.com/en/download/"},
  };
  for (const auto& [page, address] : pages) EXPECT_EQ(page_address(page, "en", rules), address) << page;
}

TEST(PageLinks, UnknownWordsHaveNoAddress) {
  const Rules rules = default_rules();
  for (const char* page : {"", "Keys", "KEYS", "keys ", "workspace#x", "docs-", "docs-xx", "docs-CC", "docs-cc ",
                           "install-", "install-zz", "docs-cc-install", "Update", "docs-ccx", "install-c"})
    EXPECT_FALSE(page_address(page, "en", rules)) << page;
}

TEST(PageLinks, DownloadPageFromTheRules) {
  Rules rules = default_rules();
  rules.downloadUrl = "https://vellumcrest.ai/fallback";
  EXPECT_EQ(download_url(rules), "https://vellumcrest.ai/fallback");
  rules.downloads["mac-arm64"] = Download{"https://vellumcrest.ai/arm"};
  EXPECT_EQ(download_url(rules), "https://vellumcrest.ai/fallback");
  rules.downloads["mac-x64"] = Download{"https://vellumcrest.ai/mac"};
  EXPECT_EQ(page_address("update", "en", rules), "https://vellumcrest.ai/mac");
  rules.downloads["mac-x64"] = Download{""};
  EXPECT_EQ(page_address("update", "en", rules), "");  // handed on unchanged; the opener fails silently
}

TEST(PageLinks, OpenHandsTheAddressToTheOpenerOnce) {
  std::vector<std::string> opened;
  const UrlOpener record = [&](const std::string& url) { opened.push_back(url); };
  open_page("keys", "en", default_rules(), record);
  open_page("docs-oc", "pt-BR", default_rules(), record);
  open_page("nothing", "en", default_rules(), record);
  open_page("Keys", "en", default_rules(), record);
  EXPECT_EQ(opened, (std::vector<std::string>{brand().bare_origin + "/workspace#workspace-api-keys",
                                              docs("pt-br/ai-tools/opencode")}));
}

TEST(PageLinks, OpenCommandRepliesNullForAnUnknownPage) {
  test::FakeService svc;
  test::TestApp app(svc);
  auto reply = app.call(cmd_open, Json{{"page", "not-a-page"}, {"lang", "en"}});
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->is_null());
}

}  // namespace
}  // namespace vc
