// The crash screen in the real window: a view that throws while rendering gives way to
// the crash screen for good, which says the app ran into a problem; the failure is reported
// once and written to the log; the screen offers the diagnostics upload (with the service's
// support code) and a restart.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "e2e/page_support.hpp"
#include "support/temp_dir.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;

// A fault in the page's own code, injected as a test does with LD_PRELOAD for the back
// end: trimming a text that holds the marker throws. The welcome screen trims the key
// field on every render, so typing the marker breaks the next render, and only that one.
const char* const kFault =
    "const trim = String.prototype.trim;"
    "String.prototype.trim = function () {"
    "  if (String(this).includes('\\u2620')) throw new Error('a view fell over');"
    "  return trim.call(this);"
    "};"
    "return true;";

std::size_t count_lines_with(const fs::path& file, const std::string& needle) {
  std::ifstream in(file);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

TEST(PageCrashScreen, RenderFailureShowsTheCrashScreenReportsOnceAndOffersItsActions) {
  test::FakeService service;
  route_service(service);
  test::TempDir home;
  AppUnderTest app(look_environment(home.path(), service.origin(), false, false));
  app.wait_for_page();
  app.find(".welcome");
  ASSERT_EQ(app.execute(kFault), Json(true));

  app.type("#key", "vc-\u2620");
  app.find("//button[normalize-space(.)='Restart app']");
  EXPECT_EQ(app.execute("return document.querySelectorAll('.welcome, .topbar').length;"), Json(0));
  // The page itself failed: the title says so, without blaming the service. The screen is
  // the page: its main landmark, the title its level-one heading.
  EXPECT_EQ(app.execute("return document.querySelector('main .banner.err h1').textContent;"),
            Json("The app ran into a problem"));
  EXPECT_EQ(app.execute("return document.querySelectorAll('main, h1').length;"), Json(2));
  settle(app);
  save_screenshot(app, "crash-screen");
  for (const auto& v : axe_violations(app, "moderate")) ADD_FAILURE() << "crash screen: " << v;

  // Reported once, with the page's own kind and code; the log holds the message, and the
  // stack without the error's text.
  const auto reports = [&] {
    std::size_t n = 0;
    for (const auto& r : service.requests())
      if (r.target == "/api/desktop/report" && r.body.find("\"render\"") != std::string::npos) ++n;
    return n;
  };
  for (int i = 0; i < 100 && reports() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const fs::path log = home.path() / "Library/Application Support/Vellumcrest Desktop/logs/desktop.log";
  EXPECT_EQ(reports(), 1u);
  EXPECT_EQ(count_lines_with(log, "a view fell over"), 1u);

  // More input changes nothing: the crash screen stays and nothing more is reported.
  app.press("x");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(reports(), 1u);

  // The upload, with the code the service gave it.
  const bool waiting = key_commands_waiting(app);
  if (!waiting) {
    app.click_button("Upload diagnostic logs");
    app.find("dialog[open]");
    app.click_button("Upload");
    app.find("//dialog[@open]//p[normalize-space(.)='Support code: DX-7Q2K']/code[normalize-space(.)='DX-7Q2K']");
    app.click_button("Got it");
    ASSERT_TRUE(app.wait_until("return document.querySelector('dialog[open]') === null;"));
  }

  // Restart: the same executable starts again and writes its start-up line.
  const std::size_t starts = count_lines_with(log, " INFO startup ");
  // The window may close before the click is answered.
  try {
    app.click_button("Restart app");
  } catch (const std::exception&) {
  }
  // A minute: the new process starts under a sanitizer on a busy machine too.
  bool restarted = false;
  for (int i = 0; i < 600 && !restarted; ++i) {
    restarted = count_lines_with(log, " INFO startup ") > starts;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(restarted);
  if (waiting) GTEST_SKIP() << "WAITING: upload_logs is not in this build yet; the upload part did not run";
}

}  // namespace
}  // namespace vc::e2e
