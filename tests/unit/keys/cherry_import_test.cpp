// The Cherry Studio import link and the import_tool command with a recording opener.
#include <gtest/gtest.h>

#include "core/tools/cherry_import_link.hpp"
#include "lib/commands/import_tool.hpp"
#include "platform/crypto/crypto.hpp"
#include "support/temp_dir.hpp"
#include "unit/api/service_fixture.hpp"

namespace vc {
namespace {

using test::FakeRequest;
using test::FakeResponse;

constexpr std::string_view kLinkHead = "cherrystudio://providers/api-keys?v=1&data=";

std::string unescape(std::string_view data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '%' && i + 2 < data.size()) {
      const std::string code(data.substr(i, 3));
      out += code == "%2B" ? '+' : code == "%2F" ? '/' : code == "%3D" ? '=' : '?';
      i += 2;
    } else {
      out += data[i];
    }
  }
  return out;
}

// The JSON text the link carries, or "" when the link is not of the import form.
std::string decoded_json(const std::string& link) {
  if (!link.starts_with(kLinkHead)) return "";
  auto bytes = base64_decode(unescape(std::string_view(link).substr(kLinkHead.size())));
  return bytes ? *bytes : "";
}

TEST(CherryImportLink, CarriesTheFiveMembersInOrder) {
  const std::string link = cherry_import_link("https://api.vellumcrest.ai", "vc-Key0123456789abcdef");
  EXPECT_EQ(decoded_json(link),
            R"({"id":"vellumcrest","name":"Vellumcrest","type":"openai","baseUrl":"https://api.vellumcrest.ai",)"
            R"("apiKey":"vc-Key0123456789abcdef"})");
}

TEST(CherryImportLink, OriginIsTakenExactlyAsHeld) {
  for (const char* origin : {"http://127.0.0.1:8080", "https://api.vellumcrest.ai/", "https://x.test/base"}) {
    const auto json = Json::parse(decoded_json(cherry_import_link(origin, "vc-k")));
    EXPECT_EQ(json["baseUrl"], origin);
  }
}

TEST(CherryImportLink, DataHoldsNoRawBase64MarksAndPadsWithEscapes) {
  // Keys of every length modulo 3 give 0, 1 and 2 padding characters; the ? and > below
  // make Base64 emit + and /.
  for (std::string key : {"vc-a", "vc-ab", "vc-abc", "vc-?\?\?>>>~~~", "vc-\xff\xfe"}) {
    const std::string link = cherry_import_link("https://api.vellumcrest.ai", key);
    const std::string data = link.substr(kLinkHead.size());
    EXPECT_EQ(data.find_first_of("+/="), std::string::npos) << data;
    const std::string base64 = unescape(data);
    EXPECT_EQ(base64.size() % 4, 0u) << base64;
    EXPECT_EQ(base64_encode(decoded_json(link)), base64);
    const std::size_t pads = base64.size() - base64.find_last_not_of('=') - 1;
    EXPECT_EQ(data.ends_with("%3D"), pads >= 1) << data;
    EXPECT_EQ(data.ends_with("%3D%3D"), pads == 2) << data;
  }
  const std::string awkward = cherry_import_link("https://api.vellumcrest.ai", "vc-?\?\?>>>~~~");
  EXPECT_NE(awkward.find("%2F"), std::string::npos);
}

TEST(CherryImportLink, JsonEscapesOnlyWhatJsonMust) {
  const std::string json = decoded_json(cherry_import_link("https://a/b", "vc-\"q\\s\x01/\u00E9\n"));
  EXPECT_NE(json.find(R"("baseUrl":"https://a/b")"), std::string::npos);  // the slash stays
  EXPECT_NE(json.find(R"("apiKey":"vc-\"q\\s\u0001/)" "\u00E9" R"(\n"})"), std::string::npos) << json;
}

TEST(CherryImportLink, EscapedCharacters) {
  EXPECT_EQ(escape_base64_char('+'), "%2B");
  EXPECT_EQ(escape_base64_char('/'), "%2F");
  EXPECT_EQ(escape_base64_char('='), "%3D");
  for (char c : std::string("AZaz09")) EXPECT_EQ(escape_base64_char(c), std::string(1, c));
}

class ImportTool : public testing::Test {
 protected:
  ImportTool() : app(svc) {
    svc.route("POST", "/api/desktop/report", [](const FakeRequest&) { return FakeResponse::json("{}"); });
  }

  LinkOpener recording(bool accepts) {
    return [this, accepts](const std::string& link) {
      opened.push_back(link);
      return accepts;
    };
  }

  std::string log() { return test::read_file(app.app.data_dir / "logs" / "desktop.log"); }

  std::vector<std::string> report_codes() {
    std::vector<std::string> out;
    for (const auto& r : svc.requests())
      if (r.target == "/api/desktop/report") out.push_back(Json::parse(r.body)["kind"].get<std::string>() + " " +
                                                           Json::parse(r.body)["code"].get<std::string>());
    return out;
  }

  test::FakeService svc;
  test::TestApp app;
  std::vector<std::string> opened;
};

TEST_F(ImportTool, OpensTheLinkWithTheStoredKeyAndLogsOk) {
  auto reply = run_import_tool(app.app, "ch", test::key_reader(test::kTestKey), recording(true));
  ASSERT_TRUE(reply) << reply.error().dump();
  EXPECT_EQ(*reply, Json(nullptr));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], cherry_import_link(svc.origin(), test::kTestKey));
  const std::string text = log();
  EXPECT_NE(text.find(" INFO cherry_import tool=ch result=ok\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("cherrystudio"), std::string::npos);
  EXPECT_FALSE(svc.wait_for_requests(1, std::chrono::milliseconds(300)));
}

TEST_F(ImportTool, AnyOtherToolIsRefusedSilently) {
  for (const char* tool : {"cc", "CH", "ch ", "", "ag"}) {
    auto reply = run_import_tool(app.app, tool, test::key_reader(test::kTestKey), recording(true));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().dump(), R"({"type":"refused"})");
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(std::filesystem::exists(app.app.data_dir / "logs" / "desktop.log"));
  EXPECT_FALSE(svc.wait_for_requests(1, std::chrono::milliseconds(300)));
}

TEST_F(ImportTool, FailuresAreLoggedAndReportedAsConnect) {
  struct Case {
    const char* name;
    KeyReader reader;
    bool accepts;
    bool below_minimum;
    const char* problem_json;
    const char* log_name;
  } cases[] = {
      {"no_handler", test::key_reader(test::kTestKey), false, false, R"({"type":"refused"})", "refused"},
      {"no_key", test::no_key_reader(), true, false, R"({"type":"noKey"})", "no_key"},
      {"keychain", test::failing_key_reader(), true, false, R"({"type":"keychain"})", "keychain"},
      {"blocked", test::key_reader(test::kTestKey), true, true, R"({"type":"blocked"})", "blocked"},
  };
  std::size_t expected_opened = 0;
  for (auto& c : cases) {
    app.set_min_version(c.below_minimum ? "99.0.0" : "0.0.0");
    auto reply = run_import_tool(app.app, "ch", c.reader, recording(c.accepts));
    ASSERT_FALSE(reply) << c.name;
    EXPECT_EQ(reply.error().dump(), c.problem_json) << c.name;
    EXPECT_NE(log().find(std::string(" ERROR cherry_import tool=ch result=failed problem=") + c.log_name + "\n"),
              std::string::npos)
        << c.name << "\n" << log();
    if (std::string(c.name) == "no_handler") ++expected_opened;
    EXPECT_EQ(opened.size(), expected_opened) << c.name;  // nothing is opened without a key or when blocked
  }
  ASSERT_TRUE(svc.wait_for_requests(4));
  auto codes = report_codes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::string>{"connect ch:blocked", "connect ch:keychain", "connect ch:no_key",
                                             "connect ch:refused"}));
  EXPECT_EQ(log().find(test::kTestKey.substr(3)), std::string::npos);
}

}  // namespace
}  // namespace vc
