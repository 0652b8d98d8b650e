// The application in its real window: page, bridge, security policy, boot, hand-over,
// restart and quitting.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>
#include <thread>

#include "core/keys/key_store.hpp"
#include "e2e/driver.hpp"
#include "e2e/service_requests.hpp"
#include "e2e/test_keyring.hpp"
#include "e2e/x_windows.hpp"
#include "support/fake_service.hpp"

namespace vc::e2e {
namespace {

using test::FakeResponse;
using test::FakeService;
using test::TempDir;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(secret_delete(kTestKeyringItem)); }
  void TearDown() override { (void)secret_delete(kTestKeyringItem); }

  std::map<std::string, std::string> env(const std::string& instance = unique_instance_id()) {
    return app_environment(home_.path(), service_.origin(), instance);
  }

  TempDir home_;
  FakeService service_{[](const test::FakeRequest&) { return FakeResponse::json("{}"); }};
};

TEST_F(ShellTest, BootAnswersSevenKeysInOrderWithoutAKey) {
  AppUnderTest app(env());
  app.wait_for_page();
  CallResult boot = app.call("boot");
  ASSERT_TRUE(boot.ok) << boot.value.dump();
  // Key order is checked on the JSON text the page received.
  std::string keys = app.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__VC_IPC__.invoke('boot').then((v) => done(Object.keys(v).join(',')));");
  EXPECT_EQ(keys, "key,keychainError,os,version,origin,brand,brandName");
  EXPECT_EQ(boot.value["key"], nullptr);
  EXPECT_EQ(boot.value["keychainError"], false);
  EXPECT_EQ(boot.value["os"], "mac");
  EXPECT_EQ(boot.value["version"], "1.1.0");
  EXPECT_EQ(boot.value["origin"], service_.origin());
  EXPECT_EQ(boot.value["brand"], "vellumcrest");
  EXPECT_EQ(boot.value["brandName"], "Vellumcrest");
}

TEST_F(ShellTest, BootMasksTheStoredKey) {
  struct Case {
    std::string key;
    std::string mask;
  };
  const std::vector<Case> cases = {
      {"vc-abcdefghijklm", "vc-abc\u2026jklm"},                            // 16 ASCII bytes
      {"vc-abcdefghijkl", "vc-\u2026"},                                    // 15 bytes
      {"vc-abcdefghij\u00e9klmnopqrstuvwxyz0123456", "vc-\u2026"},  // non-ASCII, 40 bytes
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(secret_write(kTestKeyringItem, c.key));
    AppUnderTest app(env());
    app.wait_for_page();
    CallResult boot = app.call("boot");
    ASSERT_TRUE(boot.ok);
    EXPECT_EQ(boot.value["key"], c.mask) << c.key;
    EXPECT_EQ(boot.value["keychainError"], false);
  }
}

TEST_F(ShellTest, PageIsServedFromTheTableUnderTheSecurityPolicy) {
  AppUnderTest app(env());
  app.wait_for_page();
  EXPECT_EQ(app.execute("return location.href;"), "app://localhost/index.html");
  EXPECT_EQ(app.execute("return window.isSecureContext;"), true);
  // A script the page writes inline is not run.
  app.execute(
      "const s = document.createElement('script'); s.textContent = 'window.__inlineRan = true;';"
      "document.body.appendChild(s);");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(app.execute("return window.__inlineRan === true;"), false);
  // The page cannot reach the network by itself, not even the service.
  Json fetched = app.execute_async(
      "const done = arguments[arguments.length - 1];"
      "fetch(arguments[0]).then(() => done('reached'), () => done('blocked'));",
      Json::array({service_.origin() + "/v1/models"}));
  EXPECT_EQ(fetched, "blocked");
  EXPECT_TRUE(requests_to(service_, "/v1/models").empty());
  // Images of the table load; a path outside it does not.
  Json images = app.execute_async(
      "const done = arguments[arguments.length - 1];"
      "const load = (src) => new Promise((r) => { const i = new Image(); i.onload = () => r('ok');"
      "  i.onerror = () => r('error'); i.src = src; });"
      "Promise.all([load('/logo.png'), load('/setup-gemini.svg'), load('/missing.png')]).then(done);");
  EXPECT_EQ(images, Json::array({"ok", "ok", "error"}));
}

TEST_F(ShellTest, WindowOpensAtItsSizeAndKeepsItsMinimum) {
  AppUnderTest app(env());
  app.wait_for_page();
  EXPECT_EQ(app.execute("return [window.innerWidth, window.innerHeight];"), Json::array({900, 640}));
  app.set_window_size(400, 300);
  Json size = app.execute("return [window.innerWidth, window.innerHeight];");
  EXPECT_GE(size[0].get<int>(), 720) << size;
  EXPECT_GE(size[1].get<int>(), 540) << size;
  app.set_window_size(1000, 700);
  EXPECT_TRUE(app.wait_until("return window.innerWidth === 1000 && window.innerHeight === 700;",
                             std::chrono::seconds(5)));
  EXPECT_EQ(app.execute("return document.title;"), "Vellumcrest");
}

TEST_F(ShellTest, OnlyExactCommandNamesReachTheBackEnd) {
  AppUnderTest app(env());
  app.wait_for_page();
  for (const std::string name : {"Boot", "boot ", "bootx", "no_such_command", ""}) {
    CallResult r = app.call(name);
    EXPECT_FALSE(r.ok) << name;
    EXPECT_TRUE(r.value.is_string()) << name;
  }
  EXPECT_TRUE(app.call("boot").ok);
}

TEST_F(ShellTest, ArgumentsOfTheWrongTypeAreRejectedBeforeTheBody) {
  AppUnderTest app(env());
  app.wait_for_page();
  struct Case {
    std::string command;
    Json args;
  };
  const std::vector<Case> cases = {
      {"check_key", Json::object()},
      {"check_key", {{"input", 5}}},
      {"connect", {{"model", "m"}}},
      {"connect", {{"tool", "cc"}, {"model", "m"}, {"updateModel", "yes"}}},
      {"report", {{"event", "error"}, {"kind", "ui"}}},
  };
  for (const auto& c : cases) {
    CallResult r = app.call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.command << " " << c.args.dump();
    ASSERT_TRUE(r.value.is_string());
    EXPECT_NE(r.value.get<std::string>().find("invalid args"), std::string::npos) << r.value;
  }
}

TEST_F(ShellTest, PluginCommandsAreNotGrantedToThePageButEventsAre) {
  AppUnderTest app(env());
  app.wait_for_page();
  for (const std::string name : {"plugin:process|exit", "plugin:process|restart", "plugin:opener|open_url",
                                 "plugin:updater|check"}) {
    CallResult r = app.call(name, {{"code", 3}});
    EXPECT_FALSE(r.ok) << name;
  }
  EXPECT_TRUE(app.call("boot").ok);  // still running
  Json listened = app.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__VC_IPC__.listen('desktop-update-progress', () => {}).then((un) => done(typeof un), (e) => done(e));");
  EXPECT_EQ(listened, "function");

  // Emitting is one of the granted event functions: the page's own listeners hear it.
  Json emitted = app.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__heard = [];"
      "window.__VC_IPC__.listen('page-event', (p) => window.__heard.push(p))"
      "  .then(() => window.__VC_IPC__.invoke('plugin:event|emit', {event: 'page-event', payload: {n: 1}}))"
      "  .then((v) => done(v), (e) => done('rejected ' + e));");
  EXPECT_EQ(emitted, nullptr);
  EXPECT_TRUE(app.wait_until("return window.__heard.length === 1 && window.__heard[0].n === 1;"));

  // The event functions check their argument like any command.
  for (const std::string name : {"plugin:event|emit", "plugin:event|listen", "plugin:event|unlisten"}) {
    for (const Json& args : {Json::object(), Json{{"event", 5}}}) {
      CallResult r = app.call(name, args);
      EXPECT_FALSE(r.ok) << name << " " << args.dump();
      EXPECT_NE(r.value.dump().find("invalid args"), std::string::npos) << r.value;
    }
  }
}

TEST_F(ShellTest, SecondLaunchHandsOverAndExits) {
  const std::string instance = unique_instance_id();
  AppUnderTest app(env(instance));
  app.wait_for_page();
  ASSERT_TRUE(wait_for_bus_name(instance, std::chrono::seconds(10)));
  const auto owner = bus_name_owner(instance);

  auto second_env = env(instance);
  ProcessResult second = run_process({app_binary(), "--some", "argument"}, second_env, std::chrono::seconds(30));
  EXPECT_EQ(second.status, 0) << second.err;

  // The first instance keeps running, with its state.
  EXPECT_EQ(bus_name_owner(instance), owner);
  EXPECT_TRUE(app.call("boot").ok);
  EXPECT_EQ(app.execute("return document.documentElement.getAttribute('data-brand');"), "vellumcrest");
}

TEST_F(ShellTest, RestartBringsUpANewProcess) {
  const std::string instance = unique_instance_id();
  AppUnderTest app(env(instance));
  app.wait_for_page();
  ASSERT_TRUE(wait_for_bus_name(instance, std::chrono::seconds(30)));
  const auto before = bus_name_owner(instance);
  ASSERT_TRUE(before);
  const auto log = home_ / "Library/Application Support/Vellumcrest Desktop/logs/desktop.log";
  auto startups = [&] {
    std::string text = test::read_file(log);
    size_t n = 0;
    for (size_t p = 0; (p = text.find(" INFO startup ", p)) != std::string::npos; ++p) ++n;
    return n;
  };
  ASSERT_EQ(startups(), 1u);

  // No answer comes: the page's script ends with the old process, and the driver may
  // lose the session before this script's own answer.
  try {
    app.execute("window.__VC_IPC__.invoke('restart'); return null;");
  } catch (const std::exception&) {
  }

  // The new image registers the instance anew and writes its own startup line.
  bool new_owner = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && !(new_owner && startups() == 2)) {
    auto owner = bus_name_owner(instance);
    new_owner = new_owner || (owner && *owner != *before);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(new_owner);
  EXPECT_EQ(startups(), 2u);
  if (auto pid = bus_name_pid(instance)) ::kill(*pid, SIGTERM);
}

TEST_F(ShellTest, ClosingTheWindowWhileBodiesStillRunEndsNormally) {
  // The service takes every request and never answers.
  service_.set_handler([](const test::FakeRequest&) {
    FakeResponse r;
    r.hang = true;
    return r;
  });
  ASSERT_TRUE(secret_write(kTestKeyringItem, "vc-" + std::string(40, 'q')));
  const auto data = home_ / "Library/Application Support/Vellumcrest Desktop";
  auto connection_tests = [&] {
    size_t n = 0;
    for (const auto& r : service_.requests()) n += r.method == "POST" && r.target.starts_with("/v1") ? 1 : 0;
    return n;
  };
  auto ui_error_lines = [&] {
    const std::string log = test::read_file(data / "logs/desktop.log");
    size_t n = 0;
    for (size_t p = 0; (p = log.find(" ERROR ui_error ", p)) != std::string::npos; ++p) ++n;
    return n;
  };

  struct Case {
    std::string name;
    std::string start;                 // page script that starts the bodies and waits for none
    std::function<bool()> under_way;   // the bodies are at work
  };
  const std::vector<Case> cases = {
      // Connection tests in four request forms, four of each, all waiting for the service.
      {"sixteen bodies waiting on the service",
       "for (const [tool, model] of Object.entries({cc: 'claude-sonnet-4-5', cx: 'gpt-5', gm: 'gemini-2.5-pro',"
       "                                             oc: 'deepseek-chat'}))"
       "  for (let i = 0; i < 4; ++i) window.__VC_IPC__.invoke('test', {tool, model}).catch(() => {});",
       [&] { return connection_tests() >= 16; }},
      // Error reports from the page, one after another on four lines of calls, so one is
      // always being redacted into the log when the window closes. Kept to a few kilobytes
      // each: larger ones flood the window's main thread, and the driver's own calls time out.
      {"bodies writing to the log",
       "const message = 'TypeError: failed at app.js:12, state ok '.repeat(200);"
       "for (let chain = 0; chain < 4; ++chain) {"
       "  let next = Promise.resolve();"
       "  for (let i = 0; i < 500; ++i)"
       "    next = next.then(() => window.__VC_IPC__.invoke('log_ui_error', {message, stack: message}));"
       "}",
       [&] { return ui_error_lines() >= 4; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(data);

    // Started here rather than by the driver, so that its exit status can be read.
    const std::string inspector = "127.0.0.1:" + std::to_string(free_port());
    auto e = env();
    e["WEBKIT_INSPECTOR_SERVER"] = inspector;
    TempDir out;
    const pid_t pid = start_process({app_binary()}, e, out / "out", out / "err");
    ASSERT_GT(pid, 0);
    std::optional<int> status;
    struct EndOnFailure {
      pid_t pid;
      const std::optional<int>& ended;
      ~EndOnFailure() {
        if (ended) return;
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    } end_on_failure{pid, status};

    std::unique_ptr<AppUnderTest> app;
    for (int attempt = 0; attempt < 100 && !app; ++attempt) {
      try {
        app = std::make_unique<AppUnderTest>(e, AttachTo{inspector});
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
    ASSERT_TRUE(app) << "no driver could attach to the application";
    app->wait_for_page();
    app->execute(c.start + "return null;");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!c.under_way() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(c.under_way());

    // The user closes the window, as a window manager passes it on.
    ASSERT_EQ(close_windows(pid), 1);
    status = wait_for_exit(pid, std::chrono::seconds(60));
    ASSERT_TRUE(status) << "the application kept running after its window closed";
    EXPECT_EQ(*status, 0) << test::read_file(out / "err");

    // Nothing for the next start to report, and the log ends with a whole line. A sanitizer
    // report of the application fails this program at its end.
    EXPECT_FALSE(std::filesystem::exists(data / "panic-marker"));
    const std::string log = test::read_file(data / "logs/desktop.log");
    EXPECT_EQ(log.find(" ERROR panic "), std::string::npos);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
  }
}

TEST_F(ShellTest, AShellThatCannotStartWritesOneLineAndExitsOne) {
  auto e = env();
  e["DISPLAY"] = "";
  ProcessResult r = run_process({app_binary()}, e);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Vellumcrest failed to start: cannot open display: \n");
}

TEST_F(ShellTest, WithoutAHomeFolderStartUpEndsWithTheHooksError) {
  // A user without an entry in the user database and without HOME has no home folder.
  auto e = env();
  e.erase("HOME");
  std::map<std::string, std::string> bus_env = {{"PATH", e["PATH"]}, {"DISPLAY", e["DISPLAY"]}};
  std::vector<std::string> argv = {"setpriv", "--reuid=54321", "--regid=54321", "--clear-groups", "env"};
  for (const auto& [k, v] : e)
    if (k != "DBUS_SESSION_BUS_ADDRESS" && k != "XDG_RUNTIME_DIR") argv.push_back(k + "=" + v);
  for (const std::string& a : std::vector<std::string>{"dbus-run-session", "--", app_binary()}) argv.push_back(a);
  ProcessResult r = run_process(argv, bus_env);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Vellumcrest failed to start: error encountered during setup hook: no home directory\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace vc::e2e
