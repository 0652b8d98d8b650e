/*
 * Prepares what surrounds the window under test and inspects the page inside it. Before a launch,
 * the tools' files are written into a home, the service's routes are registered and the
 * environment is built. After it, helpers taking the running app execute scripts in the page,
 * while others only build selectors for the caller to click or find. The service's answers are
 * defined once in route_each and shared by the plain and the HTTPS server. The page checks return
 * problems as text instead of failing a test themselves, so an empty list means none were found.
 */
#include "e2e/page_support.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::FakeRequest;
using test::FakeResponse;

void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened yields an empty string, not an error; axe_source relies on that to
// notice a missing package.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The axe-core build the page's development packages carry.
const std::string& axe_source() {
  // Read once per process. An empty result is kept too, so every later call throws again without
  // another look at the disk.
  static const std::string source = read_text(fs::path(VC_SOURCE_DIR) / "frontend/node_modules/axe-core/axe.min.js");
  if (source.empty()) throw std::runtime_error("axe-core is not installed: run npm ci in frontend/");
  return source;
}

// Runs as a function body and returns one line per problem. One pixel of tolerance absorbs
// rounding: in a window of 720, a right edge at 721 passes and one at 722 is reported. The order
// of the checks matters: form fields and scrolling boxes are still tested against the window's
// edges, and only then skipped, because content larger than their box is normal for them.
const char* const kLayoutScript = R"JS(
const bad = [];
const root = document.documentElement;
const width = root.clientWidth;
const name = (el) => {
  const cls = typeof el.className === "string" && el.className.trim() ? "." + el.className.trim().split(/\s+/).join(".") : "";
  return `${el.tagName.toLowerCase()}${cls} "${(el.textContent || "").trim().slice(0, 60)}"`;
};
if (root.scrollWidth > width + 1) bad.push(`the page is ${root.scrollWidth} wide in a window of ${width}`);
for (const el of document.querySelectorAll("body *")) {
  if (el.closest("[hidden], .sr-only, svg, option, optgroup")) continue;
  const style = getComputedStyle(el);
  if (style.display === "none" || style.display === "contents" || style.visibility === "hidden") continue;
  const box = el.getBoundingClientRect();
  if (box.width === 0 && box.height === 0) continue;
  if (box.right > width + 1 || box.left < -1)
    bad.push(`${name(el)} reaches past the window (${Math.round(box.left)} to ${Math.round(box.right)} of ${width})`);
  if (["INPUT", "SELECT", "TEXTAREA"].includes(el.tagName)) continue;
  if (/(auto|scroll)/.test(style.overflowX + " " + style.overflowY)) continue;
  if (el.clientWidth > 0 && el.scrollWidth > el.clientWidth + 1)
    bad.push(`${name(el)} is cut: ${el.scrollWidth} wide in ${el.clientWidth}`);
  if (el.clientHeight > 0 && el.scrollHeight > el.clientHeight + 1)
    bad.push(`${name(el)} is cut: ${el.scrollHeight} high in ${el.clientHeight}`);
}
return bad;
)JS";

}  // namespace

// Existing files at these paths are overwritten. Nothing is written for Antigravity, which the
// road test expects under "Not installed".
void write_tool_home(const fs::path& home) {
  for (const char* tool : {"claude", "codex", "opencode", "gemini", "kimi"})
    put(home / ".local/bin" / tool, "#!/bin/sh\nexit 0\n");
  for (const char* bundle : {"Claude.app", "Cherry Studio.app"})
    fs::create_directories(home / "Applications" / bundle / "Contents");
  fs::create_directories(home / ".dsh");
  // The road test searches for this comment and the "dark" theme after connecting, so changing
  // either text breaks it.
  put(home / ".claude/settings.json",
      "{\n"
      "  // Mine: keep the tests allowed\n"
      "  \"permissions\": {\n"
      "    \"allow\": [\"Bash(npm test)\"]\n"
      "  },\n"
      "  \"theme\": \"dark\"\n"
      "}\n");
  put(home / ".codex/config.toml",
      "# Codex, set up by hand\n"
      "model_reasoning_effort = \"high\"  # keep it thorough\n"
      "\n"
      "[projects.\"/home/me/work\"]\n"
      "trust_level = \"trusted\"\n");
  put(home / ".config/opencode/opencode.json",
      "{\n  \"$schema\": \"https://opencode.ai/config.json\",\n  \"theme\": \"system\"\n}\n");
  put(home / ".gemini/settings.json", "{\n  \"ui\": { \"theme\": \"GitHub\" }\n}\n");
  put(home / ".gemini/.env", "# my shell keeps the rest\nGEMINI_CLI_NO_RELAUNCH=true\n");
  put(home / ".kimi-code/config.toml", "# Kimi Code\n[ui]\ntheme = \"dark\"\n");
}

namespace {

using Route = std::function<void(const std::string&, const std::string&, test::FakeService::Handler)>;

// Handlers outlive this call, so they capture by value. Bodies are serialized here, at
// registration; changing the script afterwards has no effect on the answers.
void route_each(const Route& route, const ServiceScript& script) {
  // "Bearer vc-abc" passes, while "Bearer vc-revoked1", "Bearer sk-abc" and a missing header all
  // get the 401. A test can therefore obtain a refused key just by putting "revoked" in it.
  const auto accepted = [](const FakeRequest& r) {
    const auto auth = r.header("authorization").value_or("");
    return auth.starts_with("Bearer vc-") && auth.find("revoked") == std::string::npos;
  };
  const auto refused = [] { return FakeResponse::json(R"({"error":{"message":"invalid api key"}})", 401); };
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& id : script.models) ids.push_back({{"id", id}, {"object", "model"}});
  route("GET", "/v1/models", [=, body = nlohmann::json{{"data", ids}}.dump()](const FakeRequest& r) {
    return accepted(r) ? FakeResponse::json(body) : refused();
  });
  // Usage is answered as 0 below, so the balance shown is this limit itself: a script balance of
  // -7.5 appears as -$7.50.
  route("GET", "/v1/dashboard/billing/subscription",
        [=, body = nlohmann::json{{"hard_limit_usd", script.balance}, {"currency", "USD"}}.dump()](
            const FakeRequest& r) { return accepted(r) ? FakeResponse::json(body) : refused(); });
  route("GET", "/v1/dashboard/billing/usage", [=](const FakeRequest& r) {
    return accepted(r) ? FakeResponse::json(R"({"total_usage":0})") : refused();
  });
  const auto answer_test = [=](const FakeRequest& r) {
    return accepted(r) ? FakeResponse::json(R"({"id":"t1","content":[{"type":"text","text":"ok"}]})") : refused();
  };
  for (const char* path : {"/v1/messages", "/v1/responses", "/v1/chat/completions"}) route("POST", path, answer_test);
  // Unlike the model and billing routes, this one does not look at the key, so an upload succeeds
  // with or without one.
  route("POST", "/api/desktop/logs", [code = script.upload_code](const FakeRequest&) {
    return FakeResponse::json(nlohmann::json{{"success", true}, {"data", {{"code", code}}}}.dump());
  });
  for (const char* path : {"/api/desktop/report", "/api/analytics/events"})
    route("POST", path, [](const FakeRequest&) { return FakeResponse::json("{}"); });
  route("GET", "/desktop/desktop-rules.json",
        [rules = script.rules](const FakeRequest&) { return FakeResponse::json(rules); });
}

}  // namespace

void route_service(test::FakeService& service, const ServiceScript& script) {
  route_each([&](const std::string& method, const std::string& path,
                 test::FakeService::Handler handler) { service.route(method, path, std::move(handler)); },
             script);
}

void route_service(test::HttpsServer& service, const ServiceScript& script) {
  route_each(
      [&](const std::string& method, const std::string& path, test::FakeService::Handler handler) {
        // Only the body and status cross over to the HTTPS server's response type; the content
        // type is always JSON.
        service.route(method, path, [handler = std::move(handler)](const FakeRequest& r) {
          const FakeResponse answer = handler(r);
          test::ServedResponse out = test::ServedResponse::bytes(answer.body, "application/json");
          out.status = answer.status;
          return out;
        });
      },
      script);
}

std::map<std::string, std::string> look_environment(const fs::path& home, const std::string& origin,
                                                    bool second_brand, bool dark_system) {
  // Each call makes a new instance id, so build a fresh environment for each launch.
  auto env = app_environment(home, origin, unique_instance_id());
  if (second_brand) {
    env["VC_TEST_BRAND_KEY"] = "fennelgate";
    env["VC_TEST_BRAND_NAME"] = "Fennelgate";
  }
  // WebKitGTK answers the page's dark-appearance query from the GTK theme.
  env["GTK_THEME"] = dark_system ? "Adwaita:dark" : "Adwaita";
  return env;
}

// Keeps violations at or above the given impact: "serious" ranks 2, so serious and critical
// remain. A misspelt impact ranks -1 and lets everything through. Each entry names at most three
// elements, and a failed axe run comes back as an entry of its own, so it cannot pass for a clean
// page.
std::vector<std::string> axe_violations(AppUnderTest& app, const std::string& least_impact) {
  // A reload discards window.axe, so its presence is checked on each call instead of being
  // remembered here.
  if (app.execute("return typeof window.axe;") != Json("object")) app.execute(axe_source() + "\nreturn true;");
  Json found = app.execute_async(
      "const least = arguments[0];"
      "const done = arguments[arguments.length - 1];"
      "const rank = (impact) => ['minor', 'moderate', 'serious', 'critical'].indexOf(impact);"
      "axe.run(document, { resultTypes: ['violations'] }).then("
      "  (r) => done(r.violations.filter((v) => rank(v.impact) >= rank(least)).map((v) =>"
      "    `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`)),"
      "  (e) => done([`axe failed: ${e}`]));",
      Json::array({least_impact}));
  return found.get<std::vector<std::string>>();
}

// Measures the page as it stands; call settle first, or late fonts and unfinished layout may
// distort the result.
std::vector<std::string> layout_problems(AppUnderTest& app) {
  return app.execute(kLayoutScript).get<std::vector<std::string>>();
}

fs::path artifacts_dir() {
  const char* dir = std::getenv("VC_ARTIFACTS_DIR");
  // The environment variable wins over the compiled-in directory; set but empty, it counts as
  // unset.
  fs::path out = dir && *dir ? fs::path(dir) : fs::path(VC_ARTIFACTS_DIR);
  fs::create_directories(out / "screens");
  return out / "screens";
}

// All tests share one folder, so a repeated name replaces the earlier picture.
fs::path save_screenshot(AppUnderTest& app, const std::string& name) {
  const fs::path file = artifacts_dir() / (name + ".png");
  std::ofstream(file, std::ios::binary) << app.screenshot_png();
  return file;
}

std::string switch_of(const std::string& label) { return "button[role=switch][aria-label='" + label + "']"; }

// XPath because the row is recognized by its visible text, which CSS cannot match. The name sits
// in single quotes, so it must not contain an apostrophe.
std::string name_of(const std::string& tool) {
  return "//button[contains(@class,'tool-name')][.//span[@class='nm'][normalize-space(.)='" + tool + "']]";
}

// Picks the row's direct child button that is neither the tool's name nor its switch, such as the
// one that opens Cherry Studio's import dialog.
std::string row_button_of(const std::string& tool) {
  return "//li[.//span[@class='nm'][normalize-space(.)='" + tool +
         "']]/button[not(contains(@class,'tool-name'))][not(@role='switch')]";
}

// Matches part of the text, and only while the notice is shown. Dumping the text as JSON turns it
// into a quoted script literal, so quotes inside it cannot end the string early.
bool wait_for_notice(AppUnderTest& app, const std::string& text) {
  return app.wait_until("const t = document.getElementById('toast');"
                        "return !!t && t.classList.contains('show') && t.textContent.includes(" +
                        Json(text).dump() + ");");
}

bool wait_until_no_dialog(AppUnderTest& app) {
  return app.wait_until("return document.querySelector('dialog[open]') === null;");
}

void register_link_recorder(const fs::path& home, const std::string& scheme, const fs::path& recorded) {
  const fs::path program = home / "bin" / ("record-" + scheme);
  // The link goes to a temporary file that is then renamed, so the recorded file appears only when
  // complete. The import test waits for it to exist and reads it at once.
  put(program, "#!/bin/sh\nprintf '%s' \"$1\" > '" + recorded.string() + ".tmp' && mv '" + recorded.string() +
                   ".tmp' '" + recorded.string() + "'\n");
  fs::permissions(program, fs::perms(0755));
  const std::string entry = "vc-" + scheme + "-recorder.desktop";
  put(home / ".local/share/applications" / entry,
      "[Desktop Entry]\nType=Application\nName=Link recorder\nNoDisplay=true\nExec=" + program.string() +
          " %u\nMimeType=x-scheme-handler/" + scheme + ";\n");
  // This cache is normally generated by update-desktop-database; writing it directly lets the
  // scheme be looked up without running that tool.
  put(home / ".local/share/applications/mimeinfo.cache",
      "[MIME Cache]\nx-scheme-handler/" + scheme + "=" + entry + ";\n");
}

void settle(AppUnderTest& app) {
  // The second animation frame starts only after the first has been through rendering, so the
  // layout with loaded fonts has been applied; the further 250 ms gives short transitions time to
  // end.
  app.execute_async(
      "const done = arguments[arguments.length - 1];"
      "document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() =>"
      "  setTimeout(() => done(true), 250))));");
}

// The tag must be exactly what the page puts on its document: the start test stores zh-Hant-TW and
// the page reports zh-HK. Throwing here prevents pictures being filed under the wrong language.
void pick_language(AppUnderTest& app, const std::string& lang) {
  app.click("button[aria-controls][aria-expanded]");
  app.click(".menu button[lang='" + lang + "']");
  if (!app.wait_until("return document.documentElement.lang === " + Json(lang).dump() + ";"))
    throw std::runtime_error("the page did not take the language " + lang);
}

std::vector<std::string> photograph_in_languages(AppUnderTest& app, const std::string& name) {
  std::vector<std::string> problems;
  // English comes last so that the page is left in the language whose button texts the tests
  // search for.
  for (const std::string lang : {"ja", "de", "en"}) {
    pick_language(app, lang);
    settle(app);
    for (const auto& p : layout_problems(app)) problems.push_back(lang + ": " + p);
    save_screenshot(app, name + "-" + lang);
  }
  return problems;
}

// This sends the real retry_key command. Only a failure mentioning "not available yet" counts as
// waiting; success or any other error returns false. Searching the dumped value works whatever
// shape the error has.
bool key_commands_waiting(AppUnderTest& app) {
  const CallResult r = app.call("retry_key");
  return !r.ok && r.value.dump().find("not available yet") != std::string::npos;
}

}  // namespace vc::e2e
