// import_tool in the real window: the system's URL opener hands the link to whatever
// handles the cherrystudio scheme in the test home; here a recorder stands in for
// Cherry Studio.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "e2e/key_sweep.hpp"
#include "e2e/service_requests.hpp"
#include "e2e/test_keyring.hpp"
#include "platform/crypto/crypto.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::FakeRequest;
using test::FakeResponse;

const std::string kKey = "vc-e2eCherryKey0123456789abcdefghij";
constexpr std::string_view kLinkHead = "cherrystudio://providers/api-keys?v=1&data=";

// Registers a handler of the scheme in the home's XDG data folder: a desktop entry whose
// program writes the link it is given to `recorded`.
void register_recorder(const fs::path& home, const fs::path& recorded) {
  const fs::path program = home / "bin/record-link";
  test::write_file(program, "#!/bin/sh\nprintf '%s' \"$1\" > '" + recorded.string() + ".tmp' && mv '" +
                                recorded.string() + ".tmp' '" + recorded.string() + "'\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  test::write_file(home / ".local/share/applications/vc-cherry-recorder.desktop",
                   "[Desktop Entry]\nType=Application\nName=Cherry link recorder\nNoDisplay=true\n"
                   "Exec=" + program.string() + " %u\nMimeType=x-scheme-handler/cherrystudio;\n");
  // The scheme-to-handler index, as update-desktop-database writes it beside the entry.
  test::write_file(home / ".local/share/applications/mimeinfo.cache",
                   "[MIME Cache]\nx-scheme-handler/cherrystudio=vc-cherry-recorder.desktop;\n");
}

bool wait_for_file(const fs::path& p, std::chrono::seconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string unescape_data(std::string_view data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '%') {
      out += data[i];
      continue;
    }
    const std::string_view code = data.substr(i, 3);
    out += code == "%2B" ? '+' : code == "%2F" ? '/' : code == "%3D" ? '=' : '!';
    i += 2;
  }
  return out;
}

class CherryImport : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
    service_.route("POST", "/api/desktop/report", [](const FakeRequest&) { return FakeResponse::json("{}"); });
  }
  void TearDown() override { (void)secret_delete(kTestKeyringItem); }

  std::string log() const { return test::read_file(data_dir_of(home_.path()) / "logs/desktop.log"); }

  test::TempDir home_;
  test::TempDir outside_;
  test::FakeService service_;
};

TEST_F(CherryImport, TheRegisteredHandlerReceivesTheLink) {
  const fs::path recorded = outside_ / "link";
  register_recorder(home_.path(), recorded);
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);

  PageReply reply = page.call("import_tool", {{"tool", "ch"}});
  EXPECT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(reply.text, "null");
  ASSERT_TRUE(wait_for_file(recorded));

  const std::string link = test::read_file(recorded);
  ASSERT_TRUE(link.starts_with(kLinkHead)) << link;
  const std::string data = link.substr(kLinkHead.size());
  EXPECT_EQ(data.find_first_of("+/="), std::string::npos);
  auto json = base64_decode(unescape_data(data));
  ASSERT_TRUE(json) << data;
  EXPECT_EQ(*json, R"({"id":"vellumcrest","name":"Vellumcrest","type":"openai","baseUrl":")" + service_.origin() +
                       R"(","apiKey":")" + kKey + R"("})");

  EXPECT_NE(log().find(" INFO cherry_import tool=ch result=ok\n"), std::string::npos) << log();
  // The link went to its handler and nowhere else.
  expect_secrets_nowhere(home_.path(), service_, page.replies(), {kKey, link, data}, {kKey});
}

TEST_F(CherryImport, WithoutAHandlerTheImportIsRefusedAndReported) {
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);

  PageReply reply = page.call("import_tool", {{"tool", "ch"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, R"({"type":"refused"})");
  EXPECT_NE(log().find(" ERROR cherry_import tool=ch result=failed problem=refused\n"), std::string::npos) << log();

  ASSERT_TRUE(wait_for_reports_of(service_, "connect", 1));
  const auto requests = reports_of(service_, "connect");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/desktop/report");
  const Json body = Json::parse(requests[0].body);
  EXPECT_EQ(body["kind"], "connect");
  EXPECT_EQ(body["code"], "ch:refused");

  // Another tool is refused at once, without a line or a report.
  PageReply other = page.call("import_tool", {{"tool", "cc"}});
  EXPECT_EQ(other.text, R"({"type":"refused"})");
  EXPECT_EQ(log().find("cherry_import tool=cc"), std::string::npos);  // the page's tools list names cc too
  EXPECT_FALSE(wait_for_reports_of(service_, "connect", 2, std::chrono::milliseconds(500)));
  expect_secrets_nowhere(home_.path(), service_, page.replies(), {kKey}, {kKey});
}

}  // namespace
}  // namespace vc::e2e
