// What the window tests of the user's road share: a throw-away home with the tools' own
// files, the loopback service, the real keyring, and the steps a person takes to get
// somewhere (paste a key, connect a tool from its detail screen, go back home).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "e2e/page_support.hpp"
#include "e2e/test_keyring.hpp"
#include "support/temp_dir.hpp"

namespace vc::e2e {

inline const std::string kRoadKey = "vc-RoadKey0123456789abcdefghijklmnopqr";
inline const std::string kRoadNewKey = "vc-RoadKeyNew9876543210zyxwvutsrqponm";

inline Json read_jsonc(const std::filesystem::path& file) {
  return Json::parse(test::read_file(file), nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
}

inline bool wait_for(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

inline std::optional<std::string> stored_key() {
  auto read = secret_read(kTestKeyringItem);
  return read ? *read : std::nullopt;
}

class PageRoadFixture : public ::testing::Test {
 protected:
  PageRoadFixture() {
    (void)secret_delete(kTestKeyringItem);
    write_tool_home(home());
  }
  ~PageRoadFixture() override { (void)secret_delete(kTestKeyringItem); }

  const std::filesystem::path& home() const { return home_.path(); }

  std::unique_ptr<AppUnderTest> launch(const ServiceScript& script = {},
                                       const std::map<std::string, std::string>& extra = {}) {
    route_service(service_, script);
    auto env = look_environment(home(), service_.origin(), false, false);
    for (const auto& [k, v] : extra) env[k] = v;
    auto app = std::make_unique<AppUnderTest>(env);
    app->wait_for_page();
    return app;
  }

  static void paste_key(AppUnderTest& app, const std::string& key) {
    app.find(".welcome");
    app.type("#key", key);
    app.click_button("Continue");
    app.find(".topbar");
    app.find(".tool-row");
  }

  // The tool's switch on the detail screen, the model chosen in the connect dialog, Connect.
  static void connect_from_detail(AppUnderTest& app, const std::string& tool, const std::string& model) {
    app.click(name_of(tool));
    app.find(".detail-title");
    app.click(switch_of("Use Vellumcrest"));
    app.find("dialog[open] select");
    app.click("dialog[open] select option[value='" + model + "']");
    app.click_button("Connect");
    ASSERT_TRUE(app.wait_until("const b = document.querySelector('.detail .banner');"
                               "return !!b && b.textContent.startsWith('Connected. Restart ');"))
        << tool;
  }

  // Settings, "Change key", the new key typed and confirmed.
  static void change_key_in_settings(AppUnderTest& app, const std::string& key) {
    app.click_button("Settings");
    app.click_button("Change key");
    app.find("dialog[open] #key");
    app.type("#key", key);
    app.click("//dialog[@open]//button[normalize-space(.)='Change key']");
  }

  static void go_home(AppUnderTest& app) {
    app.click_button("Back");
    app.find(".home-title");
  }

  std::size_t requests_to(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : service_.requests())
      if (r.target == path) ++n;
    return n;
  }

  test::FakeService service_;
  test::TempDir home_;
};

}  // namespace vc::e2e
