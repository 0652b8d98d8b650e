// The update check's rules: version parts, the updater's version order, the trust test
// of download links, the decision table, the progress spacing and the failure kinds.
#include <gtest/gtest.h>

#include "core/api/trusted_service_url.hpp"
#include "core/rules/rules.hpp"
#include "platform/updater/update_version.hpp"
#include "platform/url/whatwg_url.hpp"
#include "update/check_update.hpp"
#include "update/update_fail_kind.hpp"
#include "update/update_progress.hpp"
#include "update/version_parts.hpp"

namespace vc {
namespace {

using Parts = std::vector<std::uint32_t>;

TEST(VersionParts, EachPieceIsANumberOrZero) {
  struct Case {
    const char* text;
    Parts parts;
  };
  const Case cases[] = {
      {"1.1.0", {1, 1, 0}},
      {"1.1", {1, 1}},
      {"1.1.0.0", {1, 1, 0, 0}},
      {"1.1.0-beta", {1, 1, 0}},
      {"v1.2.0", {0, 2, 0}},
      {"", {0}},
      {"1.", {1, 0}},
      {".1", {0, 1}},
      {"+1.+2.3", {1, 2, 3}},
      {"++1.2", {0, 2}},
      {"+.1", {0, 1}},
      {"-1.2", {0, 2}},
      {" 1.2", {0, 2}},
      {"1 .2", {0, 2}},
      {"4294967295.1", {4294967295u, 1}},
      {"4294967296.1", {0, 1}},
      {"99999999999999999999.1", {0, 1}},
      {"007.1", {7, 1}},
      {"１.2", {0, 2}},  // a full-width digit is no decimal digit here
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version_parts(c.text), c.parts) << c.text;
}

TEST(VersionParts, ComparePieceByPieceThenByLength) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"1.1.0", "1.1.0", 0},    {"1.1", "1.1.0", -1},       {"1.1.0.0", "1.1.0", 1},  {"1.2.0", "1.1.0", 1},
      {"1.0.9", "1.1.0", -1},   {"1.1.0-beta", "1.1.0", 0}, {"v9.9.9", "1.1.0", -1}, {"1.10.0", "1.9.0", 1},
      {"2", "1.99.99", 1},      {"", "0", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compare_version_parts(parse_version_parts(c.a), parse_version_parts(c.b)), c.order) << c.a << " " << c.b;
}

TEST(UpdateVersionOrder, PrecedenceThenBuildMetadata) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"1.2.0", "1.1.0", 1},
      {"1.1.0", "1.1.0", 0},
      {"1.0.9", "1.1.0", -1},
      {"1.1.0-rc.1", "1.1.0", -1},
      {"1.1.1-rc.1", "1.1.0", 1},
      {"1.1.0+7", "1.1.0", 1},  // build metadata decides last: a different build is newer
      {"1.1.0+7", "1.1.0+8", -1},
      {"1.1.0+10", "1.1.0+9", 1},
      {"1.1.0+07", "1.1.0+7", 1},  // the same number with more zeros ranks after
      {"1.1.0+a", "1.1.0+9", 1},
      {"1.1.0+a.b", "1.1.0+a", 1},
      {"1.1.0+b", "1.1.0+a.z", 1},
      {"1.1.0-rc.1+9", "1.1.0", -1},  // precedence comes first
      {"99999999999999999999.0.0", "1.1.0", 1},
  };
  for (const auto& c : cases) {
    auto a = parse_semver(c.a), b = parse_semver(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(compare_update_versions(*a, *b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_update_versions(*b, *a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(TrustedServiceUrl, HttpsOnTheDomainOrANameUnderIt) {
  struct Case {
    const char* url;
    bool trusted;
  };
  const Case cases[] = {
      {"https://vellumcrest.ai/workspace", true},
      {"https://vellumcrest.ai", true},
      {"https://dl.vellumcrest.ai/desktop/x.tar.gz", true},
      {"https://a.b.vellumcrest.ai/", true},
      {"https://VELLUMCREST.AI/x", true},
      {"HTTPS://Dl.VellumCrest.Ai/x", true},
      {"https://vellumcrest.ai:8443/x?y#z", true},
      {"https://user:pw@vellumcrest.ai/", true},
      {"https://vellumcrest.ai./", false},  // the trailing dot stays in the host
      {"  https://vellumcrest.ai/  ", true},
      {"https://vellum\tcrest.ai/", true},  // tabs and line breaks are dropped before parsing
      {"https:vellumcrest.ai/x", true},
      {"https:\\\\vellumcrest.ai\\x", true},
      {"https://vellumcrest%2Eai/", true},
      {"https://xn--vellumcrest-.ai/", false},
      {"http://vellumcrest.ai/x", false},
      {"ftp://vellumcrest.ai/x", false},
      {"https://evilvellumcrest.ai/", false},
      {"https://vellumcrest.ai.evil.com/", false},
      {"https://evil.com/vellumcrest.ai", false},
      {"https://evil.com?.vellumcrest.ai", false},
      {"https://evil.com#.vellumcrest.ai", false},
      {"https://evil.com\\@vellumcrest.ai/", false},  // a backslash ends the authority
      {"https://vellumcrest.ai@evil.com/", false},
      {"https://evil.com:443@vellumcrest.ai/", true},  // user information, then the real host
      {"https://vellumcrest.ai:99999/", false},
      {"https://vellumcrest.ai:44x/", false},
      {"https://", false},
      {"https:///", false},
      {"https://user@/x", false},
      {"", false},
      {"vellumcrest.ai", false},
      {"//vellumcrest.ai/x", false},
      {"javascript:alert(1)//.vellumcrest.ai", false},
      {"https://vellumcrest .ai/", false},
      {"https://vellumcrest%20.ai/", false},
      {"https://[::1]/", false},
      {"https://ｖｅｌｌｕｍｃｒｅｓｔ.ai/", true},  // full-width letters map to ASCII
      {"https://vellumcrest.ai\xE3\x80\x82/", false},  // an ideographic full stop maps to a dot: "vellumcrest.ai."
      {"https://dl.vellumcrest\xE3\x80\x82" "ai/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_trusted_service_url(c.url, "vellumcrest.ai"), c.trusted) << c.url;
}

TEST(TrustedServiceUrl, NumericHostsReadAsIpv4) {
  struct Case {
    const char* url;
    bool trusted;
  };
  const Case cases[] = {
      {"https://127.0.0.1:8443/feed", true}, {"https://2130706433/", true},   {"https://0x7f.1/", true},
      {"https://0177.0.0.1/", true},         {"https://127.1/", true},         {"https://127.0.0.2/", false},
      {"https://127.0.0.256/", false},       {"https://1.2.3.4.5/", false},    {"https://x.127.0.0.1/", false},
      {"https://127.0.0.1.example/", false}, {"https://4294967296/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_trusted_service_url(c.url, "127.0.0.1"), c.trusted) << c.url;
}

TEST(UrlOrigin, SchemeAndHostAsABrowserSerializesThem) {
  auto u = parse_url_origin("HtTpS://User@ExAmple.COM:8080/Path?Q#F");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "https");
  EXPECT_EQ(u->host, "example.com");
  u = parse_url_origin("https://b\xC3\xBC" "cher.example/");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->host, "xn--bcher-kva.example");
  u = parse_url_origin("mailto:someone@vellumcrest.ai");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "mailto");
  EXPECT_FALSE(u->host);
  EXPECT_FALSE(parse_url_origin("1https://vellumcrest.ai"));
  EXPECT_FALSE(parse_url_origin("https://exa<mple.com/"));
}

Rules rules_with(std::string latest, std::optional<std::string> min = std::nullopt) {
  Rules r = default_rules();
  r.latest = std::move(latest);
  r.minVersion = std::move(min);
  return r;
}

UpdaterAnswer offered(std::string v) { return std::optional<std::string>(std::move(v)); }
UpdaterAnswer nothing() { return std::optional<std::string>(); }
UpdaterAnswer failed(UpdateFailKind k) { return Unexpected(k); }

TEST(UpdateCheckDecision, TheTable) {
  using K = UpdateFailKind;
  struct Case {
    const char* name;
    UpdaterAnswer answer;
    Rules rules;
    UpdateCheckDecision expected;
  };
  const Case cases[] = {
      {"offered", offered("1.2.0"), rules_with("1.1.0"),
       {{true, "1.2.0", false, true}, false, "available", "1.2.0", std::nullopt}},
      {"offered while below the minimum", offered("1.2.0"), rules_with("1.2.0", "1.2.0"),
       {{true, "1.2.0", true, true}, false, "available", "1.2.0", std::nullopt}},
      {"offered below the minimum", offered("1.2.0"), rules_with("1.3.0", "1.3.0"),
       {{true, "1.3.0", true, false}, true, "check", std::nullopt, K::check}},
      {"offered, not semantic", offered("v1.2.0"), rules_with("1.1.0"),
       {{false, "1.1.0", false, false}, true, "check", std::nullopt, K::check}},
      {"nothing, current", nothing(), rules_with("1.1.0"),
       {{false, "1.1.0", false, true}, false, "current", std::nullopt, std::nullopt}},
      {"nothing, latest 1.1", nothing(), rules_with("1.1"),
       {{false, "1.1.0", false, true}, false, "current", std::nullopt, std::nullopt}},
      {"nothing, latest 1.0.9", nothing(), rules_with("1.0.9"),
       {{false, "1.1.0", false, true}, false, "current", std::nullopt, std::nullopt}},
      {"nothing, latest 1.1.0-beta", nothing(), rules_with("1.1.0-beta"),
       {{false, "1.1.0", false, true}, false, "current", std::nullopt, std::nullopt}},
      {"nothing, latest 1.1.0.0", nothing(), rules_with("1.1.0.0"),
       {{true, "1.1.0.0", false, false}, true, "check", std::nullopt, K::check}},
      {"nothing, latest 1.2.0", nothing(), rules_with("1.2.0"),
       {{true, "1.2.0", false, false}, true, "check", std::nullopt, K::check}},
      {"nothing, required", nothing(), rules_with("1.1.0", "1.2.0"),
       {{false, "1.1.0", true, false}, true, "check", std::nullopt, K::check}},
      {"nothing, minimum with a v", nothing(), rules_with("1.1.0", "v1.2.0"),
       {{false, "1.1.0", true, false}, true, "check", std::nullopt, K::check}},
      {"nothing, unreadable minimum blocks nothing", nothing(), rules_with("1.1.0", "soon"),
       {{false, "1.1.0", false, true}, false, "current", std::nullopt, std::nullopt}},
      {"failed net", failed(K::net), rules_with("1.1.0"),
       {{false, "1.1.0", false, false}, true, "net", std::nullopt, K::net}},
      {"failed signature", failed(K::signature), rules_with("1.2.0", "1.2.0"),
       {{true, "1.2.0", true, false}, true, "signature", std::nullopt, K::signature}},
      {"failed check", failed(K::check), rules_with("1.0.0"),
       {{false, "1.0.0", false, false}, true, "check", std::nullopt, K::check}},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_update_check(c.answer, c.rules), c.expected) << c.name;
}

TEST(UpdateCheckResult, CompactJsonInItsKeyOrder) {
  EXPECT_EQ(update_check_result_json({true, "1.2.0", false, true}).dump(),
            R"({"available":true,"version":"1.2.0","required":false,"checked":true})");
}

TEST(UpdateFailKind, TextsAndClassification) {
  using K = UpdateFailKind;
  EXPECT_STREQ(update_fail_kind_text(K::check), "check");
  EXPECT_STREQ(update_fail_kind_text(K::net), "net");
  EXPECT_STREQ(update_fail_kind_text(K::download), "download");
  EXPECT_STREQ(update_fail_kind_text(K::signature), "signature");
  EXPECT_STREQ(update_fail_kind_text(K::install), "install");
  struct Case {
    UpdaterError error;
    K default_kind;
    K expected;
  };
  const Case cases[] = {
      {{UpdaterErrorKind::signature, std::nullopt, ""}, K::download, K::signature},
      {{UpdaterErrorKind::signature, std::nullopt, ""}, K::check, K::signature},
      {{UpdaterErrorKind::http, HttpErrorKind::timeout, ""}, K::download, K::net},
      {{UpdaterErrorKind::http, HttpErrorKind::connect, ""}, K::check, K::net},
      {{UpdaterErrorKind::http, HttpErrorKind::other, ""}, K::download, K::download},
      {{UpdaterErrorKind::http, HttpErrorKind::too_large, ""}, K::check, K::check},
      {{UpdaterErrorKind::http, HttpErrorKind::cancelled, ""}, K::download, K::download},
      {{UpdaterErrorKind::other, std::nullopt, ""}, K::install, K::install},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_update_error(c.error, c.default_kind), c.expected);
}

TEST(UpdateProgress, EventJson) {
  EXPECT_EQ(update_progress_json({"download", 10, 100}).dump(), R"({"stage":"download","downloaded":10,"total":100})");
  EXPECT_EQ(update_progress_json({"download", 10, std::nullopt}).dump(),
            R"({"stage":"download","downloaded":10,"total":null})");
  EXPECT_EQ(update_progress_json({"install", 0, std::nullopt}).dump(), R"({"stage":"install"})");
}

TEST(UpdateProgress, EventsAtMostEvery100MsExceptTheOneThatCompletes) {
  struct Chunk {
    std::size_t length;
    long at_ms;
    bool log_size;
    std::optional<std::uint64_t> event;  // downloaded, when an event goes out
  };
  struct Case {
    const char* name;
    std::optional<std::uint64_t> total;
    std::vector<Chunk> chunks;
  };
  const Case cases[] = {
      {"announced length",
       100,
       {{10, 0, true, 10}, {10, 50, false, std::nullopt}, {10, 99, false, std::nullopt}, {10, 100, false, 40},
        {10, 150, false, std::nullopt}, {50, 160, false, 100}}},
      {"no length: the last chunk only after 100 ms",
       std::nullopt,
       {{10, 0, false, 10}, {10, 60, false, std::nullopt}, {10, 120, false, 30}, {10, 130, false, std::nullopt}}},
      {"a clock that goes back counts as no time",
       std::nullopt,
       {{10, 1000, false, 10}, {10, 500, false, std::nullopt}, {10, 1099, false, std::nullopt}, {10, 1100, false, 40}}},
      {"one chunk of a known length", 7, {{7, 0, true, 7}}},
      {"more than announced", 15, {{10, 0, true, 10}, {10, 10, false, std::nullopt}}},
  };
  for (const auto& c : cases) {
    DownloadCounters counters;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      const auto& ch = c.chunks[i];
      const ChunkStep step =
          on_download_chunk(counters, ch.length, c.total, MonotonicTime(std::chrono::milliseconds(ch.at_ms)));
      EXPECT_EQ(step.log_size, ch.log_size) << c.name << " chunk " << i;
      ASSERT_EQ(step.event.has_value(), ch.event.has_value()) << c.name << " chunk " << i;
      if (step.event) {
        EXPECT_EQ(step.event->stage, "download");
        EXPECT_EQ(step.event->downloaded, *ch.event) << c.name << " chunk " << i;
        EXPECT_EQ(step.event->total, c.total);
      }
    }
  }
}

}  // namespace
}  // namespace vc
