// What the page's window tests share: a home with the tools a person has, the service the
// page's road meets, and the checks run on whatever the window shows (axe-core, the
// layout, screenshots as test artifacts).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/driver.hpp"
#include "support/fake_service.hpp"
#include "support/https_server.hpp"

namespace vc::e2e {

// Executables on the search path, application bundles, and configuration files edited by
// hand (comments, settings of the user's own) for Claude Code, Codex, OpenCode, Gemini
// CLI, Kimi Code, Claude Desktop, Cherry Studio and DeepSeek Harness.
void write_tool_home(const std::filesystem::path& home);

struct ServiceScript {
  // The balance the billing endpoints add up to (limit less usage), in US dollars.
  double balance = 42.5;
  std::vector<std::string> models = {"claude-sonnet-4-5", "claude-opus-4-1", "claude-haiku-4-5", "gpt-5",
                                     "gpt-5-codex",       "deepseek-chat",   "kimi-k2-turbo",    "gemini-2.5-pro",
                                     "text-embedding-3-small"};
  std::string upload_code = "DX-7Q2K";
  // The rules document the service publishes.
  std::string rules = "{}";
};

// Models, billing, the connection test, the log upload, reports, usage events and the
// rules, as the service answers a key it accepts.
void route_service(test::FakeService& service, const ServiceScript& script = {});
// The same over HTTPS (the update feed's server may stand for the whole service).
void route_service(test::HttpsServer& service, const ServiceScript& script = {});

// The environment of one launch: the app environment plus the look (second brand, dark
// system appearance).
std::map<std::string, std::string> look_environment(const std::filesystem::path& home, const std::string& origin,
                                                    bool second_brand, bool dark_system);

// axe-core run inside the window on the document as shown: the violations of at least this
// impact ("minor", "moderate", "serious" or "critical"), one text each (rule, impact,
// first targets).
std::vector<std::string> axe_violations(AppUnderTest& app, const std::string& least_impact = "serious");

// Every shown element whose content is wider or taller than its box (outside scrolling
// boxes), and every element that reaches past the window's sides.
std::vector<std::string> layout_problems(AppUnderTest& app);

// Writes the window as PNG to the artifacts folder; answers the file.
std::filesystem::path save_screenshot(AppUnderTest& app, const std::string& name);
std::filesystem::path artifacts_dir();

// Selectors a person's eye would use: a tool's switch, its name on the home screen, the
// action button of its row, the open dialog, the notice.
std::string switch_of(const std::string& label);
std::string name_of(const std::string& tool);
std::string row_button_of(const std::string& tool);
// Waits until the notice shows exactly this text.
bool wait_for_notice(AppUnderTest& app, const std::string& text);
bool wait_until_no_dialog(AppUnderTest& app);

// Registers, in the home's data folder, a handler of a URL scheme that writes the link it
// is given to `recorded`: it stands in for the application that owns the scheme.
void register_link_recorder(const std::filesystem::path& home, const std::string& scheme,
                            const std::filesystem::path& recorded);

// Waits until nothing moves: no pending animation frame changes the layout (two frames).
void settle(AppUnderTest& app);

// Picks a language from the language menu on the screen, as a person would; throws when the
// page does not take it.
void pick_language(AppUnderTest& app, const std::string& lang);

// The window as it stands in Japanese, German and then English again (picked from the
// language menu), each saved as "<name>-<lang>" for a person to read and checked for cut or
// overflowing text: answers the layout problems found, each naming its language.
std::vector<std::string> photograph_in_languages(AppUnderTest& app, const std::string& name);

// True while this build answers the key commands and the log upload with "not
// available yet": the window tests that need them wait for them (skipped, saying so).
// Probed with retry_key on a home without a key, which changes nothing.
bool key_commands_waiting(AppUnderTest& app);
#define VC_WAIT_FOR_KEY_COMMANDS(app)                                                              \
  if (::vc::e2e::key_commands_waiting(app))                                                        \
  GTEST_SKIP() << "WAITING: the key commands (save_key, retry_key, remove_key) and upload_logs " \
                  "are not in this build yet"

}  // namespace vc::e2e
