/*
 * Runs commands in the page and then searches what a test run left behind for secret texts. Each
 * call goes through the page's own invoke function, and its reply text is kept in call order, so a
 * test can hand the whole list to the sweep at its end. The sweep expands the secrets into search
 * texts once, then looks through log files, the crash marker, recorded requests and those replies.
 * Findings are non-fatal failures, so one run reports every place that holds a secret.
 */
#include "e2e/key_sweep.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;

// The texts to look for: each secret, and a key's body without its prefix, which a
// redaction that kept the body would leave behind.
std::vector<std::string> needles(const std::vector<std::string>& secrets) {
  std::vector<std::string> out;
  for (const auto& s : secrets) {
    // An empty text is found at position 0 of any string, so it would fail every place.
    if (s.empty()) continue;
    out.push_back(s);
    // The body counts from 8 bytes up: "vc-abcdefgh" (11 bytes) also adds "abcdefgh", while
    // "vc-abcdefg" is searched only whole.
    if (s.starts_with("vc-") && s.size() >= 3 + 8) out.push_back(s.substr(3));
  }
  return out;
}

// One failure per place, naming the place but never the secret.
void expect_absent(const std::string& where, const std::string& haystack, const std::vector<std::string>& found) {
  for (const auto& n : found)
    if (haystack.find(n) != std::string::npos) {
      ADD_FAILURE() << "a secret (" << n.size() << " bytes) in " << where;
      return;
    }
}

// The request's method and path, without a query that may hold the secret.
std::string request_place(const test::FakeRequest& r) { return r.method + " " + r.target.substr(0, r.target.find('?')); }

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

PageReply PageCalls::call_script(const std::string& command, const std::string& args_script) {
  // Both outcomes end in done, so a rejection comes back as ok false. An undefined value becomes
  // null first, because JSON.stringify(undefined) gives no string for the text below.
  Json r = app_.execute_async(
      "const done = arguments[arguments.length - 1];"
      "const text = (v) => JSON.stringify(v === undefined ? null : v);"
      "window.__VC_IPC__.invoke(arguments[0], (" + args_script + "))"
      "  .then((v) => done({ ok: true, text: text(v) }), (e) => done({ ok: false, text: text(e) }));",
      Json::array({command}));
  PageReply reply{r.at("ok").get<bool>(), r.at("text").get<std::string>()};
  replies_.push_back(reply.text);
  return reply;
}

// The second dump quotes the JSON text as a string literal: {"tool":"ch"} is sent as
// JSON.parse("{\"tool\":\"ch\"}").
PageReply PageCalls::call(const std::string& command, const Json& args) {
  // The arguments travel as JSON text and are parsed in the page.
  return call_script(command, "JSON.parse(" + Json(args.dump()).dump() + ")");
}

fs::path data_dir_of(const fs::path& home) { return home / "Library/Application Support/Vellumcrest Desktop"; }

void expect_secrets_nowhere(const fs::path& home, const test::FakeService& service,
                            const std::vector<std::string>& replies, const std::vector<std::string>& secrets,
                            const std::vector<std::string>& bearers) {
  const auto found = needles(secrets);
  const fs::path data = data_dir_of(home);
  std::error_code ec;
  if (fs::is_directory(data / "logs", ec))
    for (const auto& entry : fs::recursive_directory_iterator(data / "logs", ec))
      if (entry.is_regular_file()) expect_absent(entry.path().string(), file_text(entry.path()), found);
  if (fs::exists(data / "panic-marker", ec)) expect_absent("the crash marker", file_text(data / "panic-marker"), found);

  for (const auto& r : service.requests()) {
    const std::string where = request_place(r);
    expect_absent(where + " (target)", r.target, found);
    expect_absent(where + " (body)", r.body, found);
    for (const auto& [name, value] : r.headers) {
      if (name != "authorization") {
        expect_absent(where + " (header " + name + ")", value, found);
        continue;
      }
      // With no bearers given, known stays false and any Authorization header fails.
      bool known = false;
      for (const auto& b : bearers) known = known || value == "Bearer " + b;
      EXPECT_TRUE(known) << where << ": an Authorization header with an unexpected value";
    }
  }
  for (std::size_t i = 0; i < replies.size(); ++i) expect_absent("reply " + std::to_string(i), replies[i], found);
}

}  // namespace vc::e2e
