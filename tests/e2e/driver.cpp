/*
 * Drives an application window from outside: a WebKitWebDriver child process is started on a free
 * loopback port, polled until it answers, then asked over HTTP for a session that launches the
 * application or attaches to a running one. The session id from that reply goes into the path of
 * later requests, so finding, clicking, typing and running scripts need start() to have succeeded.
 * These go through request(), which turns failures into exceptions; the polling methods catch some
 * of them and try again until a deadline. The process and session-bus helpers work without a
 * driver.
 */
#include "e2e/driver.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "e2e/sanitizer_reports.hpp"
#include "platform/http/http_client.hpp"

extern char** environ;

namespace vc::e2e {
namespace {


// Builds the NAME=value strings that a spawned program's environment consists of. The caller must
// keep the vector alive while it uses pointers into it.
std::vector<std::string> env_strings(const std::map<std::string, std::string>& env) {
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

// One client serves all driver requests. The proxy is off because the driver listens on loopback,
// which a proxy could not reach for us.
const HttpClient& http() {
  static auto client = *HttpClient::create({.use_proxy = false});
  return *client;
}

// The fallback stands in only for an unset variable; one that is set but empty comes back empty.
std::string getenv_or(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

}  // namespace

std::string app_binary() { return VC_APP_BINARY; }

// Gives -1 when the spawn fails. `argv` must hold at least the program name, and a name without a
// slash is searched in the PATH of this process, not in the one inside `env`.
pid_t start_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                    const std::filesystem::path& out, const std::filesystem::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so the whole tree can be ended at once.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own pid, which is why callers can signal the
  // whole tree with kill(-pid).
  posix_spawnattr_setpgroup(&attr, 0);
  // The pointer arrays below refer into `argv` and `envs`, so both must stay alive and unchanged
  // until the spawn has returned. Each array ends with a null pointer, as exec requires.
  std::vector<std::string> envs = env_strings(env);
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (auto& e : envs) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp returns an error number instead of setting errno, and leaves `pid` unspecified on
  // failure, hence the explicit -1.
  if (posix_spawnp(&pid, cargv[0], &actions, &attr, cargv.data(), cenv.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

// Getting a status also reaps the child, so its pid must not be waited for or signalled
// afterwards. After a time-out the process still runs and remains the caller's to end. A child
// ended by SIGKILL (9) gives 128 + 9 = 137.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Output goes to files rather than pipes, so a talkative program cannot block on a full pipe while
// this only waits. The status stays -1 both when the program could not be started and when it was
// killed after the time-out.
ProcessResult run_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          std::chrono::seconds timeout) {
  test::TempDir dir;
  ProcessResult r;
  pid_t pid = start_process(argv, env, dir / "out", dir / "err");
  if (pid < 0) return r;
  if (auto status = wait_for_exit(pid, timeout)) {
    r.status = *status;
  } else {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  // Read after the wait or the kill, so a timed-out program still yields what it had written by
  // then.
  r.out = test::read_file(dir / "out");
  r.err = test::read_file(dir / "err");
  return r;
}

// Bind, read the port, let it go: the program started next binds it a moment later.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind lets the kernel choose a free one; getsockname then tells
  // which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// The pid keeps test processes running side by side apart, and the counter keeps instances within
// one process apart: process 4321 gives names ending in p4321n0, then p4321n1.
std::string unique_instance_id() {
  static std::atomic<int> n{0};
  return "ai.vellumcrest.desktop.e2e.p" + std::to_string(::getpid()) + "n" + std::to_string(n++);
}

// Built from nothing rather than copied, so other variables of the test run do not leak into the
// application. DISPLAY and the bus address are passed as empty strings when the test run lacks
// them.
std::map<std::string, std::string> app_environment(const std::filesystem::path& home, const std::string& origin,
                                                   const std::string& instance_id) {
  std::map<std::string, std::string> env{
      {"HOME", home.string()},
      {"PATH", getenv_or("PATH", "/usr/bin:/bin")},
      {"DISPLAY", getenv_or("DISPLAY")},
      {"DBUS_SESSION_BUS_ADDRESS", getenv_or("DBUS_SESSION_BUS_ADDRESS")},
      {"XDG_RUNTIME_DIR", getenv_or("XDG_RUNTIME_DIR", "/tmp")},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"NO_AT_BRIDGE", "1"},
      {"VC_TEST_REQUEST_ORIGIN", origin},
      {"VC_TEST_BARE_ORIGIN", origin},
      {"VC_TEST_DOMAIN", "127.0.0.1"},
      {"VC_TEST_INSTANCE_ID", instance_id},
  };
  add_sanitizer_options(env);
  return env;
}

// With `start_now` false the driver is up but there is no session yet, so start() must come before
// any page call.
AppUnderTest::AppUnderTest(std::map<std::string, std::string> env, std::string binary, bool start_now)
    : env_(std::move(env)), binary_(std::move(binary)) {
  launch_driver();
  if (start_now) start();
}

// `target_` has to be set before launch_driver(), which passes it on the command line, and before
// start(), which then leaves out the binary.
AppUnderTest::AppUnderTest(std::map<std::string, std::string> env, AttachTo running)
    : env_(std::move(env)), target_(std::move(running.target)) {
  launch_driver();
  start();
}

void AppUnderTest::launch_driver() {
  port_ = free_port();
  std::vector<std::string> argv = {"WebKitWebDriver", "--port=" + std::to_string(port_)};
  if (!target_.empty()) argv.push_back("--target=" + target_);
  // The driver gets the application's environment because the application it launches inherits it;
  // nothing in the session request carries it.
  driver_ = start_process(argv, env_, logs_ / "driver.out", logs_ / "driver.err");
  if (driver_ < 0) throw std::runtime_error("cannot start WebKitWebDriver");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    // Connections are refused until the driver listens, so a failed request just means another
    // try. The 2-second limit keeps one stuck request from using up the 20 seconds.
    auto r = http().send({.url = "http://127.0.0.1:" + std::to_string(port_) + "/status",
                          .timeout = std::chrono::seconds(2)});
    if (r && r->status == 200) break;
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("WebKitWebDriver did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void AppUnderTest::start() {
  // Attached to a running application, the driver launches nothing.
  const Json options = target_.empty() ? Json{{"binary", binary_}, {"args", Json::array()}} : Json::object();
  // nlohmann::json reads a braced list as an object when every item is a pair led by a string, so
  // each level here becomes an object with one key.
  Json caps = {{"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", options}}}}}};
  Json created = request("POST", "/session", caps);
  session_ = created.at("value").at("sessionId").get<std::string>();
}

// The session is deleted while the driver still runs, so that it can close what it opened. Errors
// are swallowed because a destructor must not throw.
AppUnderTest::~AppUnderTest() {
  if (!session_.empty()) {
    try {
      request("DELETE", "/session/" + session_);
    } catch (...) {
    }
  }
  if (driver_ > 0) {
    ::kill(-driver_, SIGTERM);
    int status;
    // At most 50 polls of 100 ms, about 5 seconds; waitpid gives 0 only while the driver still
    // runs. The SIGKILL that follows reaches whatever is left in the group, even when the driver
    // itself ended in time.
    for (int i = 0; i < 50 && ::waitpid(driver_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(-driver_, SIGKILL);
    ::waitpid(driver_, &status, 0);
  }
}

// Returns the whole reply, from which callers take "value". A null `body` sends none, as for GET
// and DELETE; a POST without parameters must pass an empty object, which goes out as {}.
Json AppUnderTest::request(const std::string& method, const std::string& path, const Json& body) {
  HttpRequest req;
  req.method = method;
  req.url = "http://127.0.0.1:" + std::to_string(port_) + path;
  // Generous because a single request can span a whole application start or a long asynchronous
  // script.
  req.timeout = std::chrono::seconds(90);
  if (!body.is_null()) {
    req.headers.push_back({"Content-Type", "application/json"});
    req.body = body.dump();
  }
  auto res = http().send(req);
  if (!res) throw std::runtime_error("webdriver " + method + " " + path + ": " + res.error().message);
  // Parsed without exceptions, so that a reply that is not JSON is reported with its text.
  Json j = Json::parse(res->body, nullptr, false);
  if (j.is_discarded()) throw std::runtime_error("webdriver " + path + ": not JSON: " + res->body);
  if (res->status != 200) throw std::runtime_error("webdriver " + path + ": " + res->body);
  return j;
}

Json AppUnderTest::execute(const std::string& script, const Json& args) {
  return request("POST", "/session/" + session_ + "/execute/sync", {{"script", script}, {"args", args}})["value"];
}

// The reply comes only once the script calls the function WebDriver adds as its last argument; the
// value passed to it is the result.
Json AppUnderTest::execute_async(const std::string& script, const Json& args) {
  return request("POST", "/session/" + session_ + "/execute/async", {{"script", script}, {"args", args}})["value"];
}

Json AppUnderTest::window_rect() { return request("GET", "/session/" + session_ + "/window/rect")["value"]; }

Json AppUnderTest::set_window_size(int width, int height) {
  return request("POST", "/session/" + session_ + "/window/rect", {{"width", width}, {"height", height}})["value"];
}

// A rejected command comes back as ok = false, not as an exception; only driver or script failures
// throw. JSON has no undefined, so it is turned into null and "value" is there to be read.
CallResult AppUnderTest::call(const std::string& command, const Json& args) {
  Json r = execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__VC_IPC__.invoke(arguments[0], arguments[1])"
      "  .then((v) => done({ ok: true, value: v === undefined ? null : v }),"
      "        (e) => done({ ok: false, value: e === undefined ? null : e }));",
      Json::array({command, args}));
  return CallResult{r.at("ok").get<bool>(), r.at("value")};
}

namespace {

// The key, fixed by the W3C WebDriver standard, under which a reply carries an element's id.
const char* const kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// Only a leading "/" selects XPath, so an expression such as (//button)[1] would be sent as CSS.
Json locator(const std::string& selector) {
  return selector.starts_with("/") ? Json{{"using", "xpath"}, {"value", selector}}
                                   : Json{{"using", "css selector"}, {"value", selector}};
}

// An XPath text literal for any text (XPath 1.0 has no escapes: quotes are joined by concat).
std::string xpath_literal(const std::string& text) {
  if (text.find('\'') == std::string::npos) return "'" + text + "'";
  // The text it's becomes concat('it', "'", 's'). An apostrophe at the end leaves an empty last
  // piece, so concat still has the two or more arguments it needs.
  std::string out = "concat(";
  size_t start = 0;
  for (size_t q; (q = text.find('\'', start)) != std::string::npos; start = q + 1)
    out += "'" + text.substr(start, q - start) + "', \"'\", ";
  return out + "'" + text.substr(start) + "')";
}

}  // namespace

// Tries at least once, whatever the time-out, and gives the id of the first match that is shown,
// passing over hidden ones before it.
std::string AppUnderTest::find(const std::string& selector, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string last;
  for (;;) {
    try {
      Json found = request("POST", "/session/" + session_ + "/elements", locator(selector))["value"];
      for (const auto& el : found) {
        const std::string id = el.at(kElementKey).get<std::string>();
        if (request("GET", "/session/" + session_ + "/element/" + id + "/displayed")["value"] == Json(true)) return id;
      }
    } catch (const std::exception& e) {
      // An element can vanish between the two requests while the page redraws, so a failure is
      // kept for the final message and the search starts over.
      last = e.what();
    }
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("no shown element " + selector + (last.empty() ? "" : ": " + last));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void AppUnderTest::click(const std::string& selector) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    // Looked up anew in each round, since the page may have replaced the element. The lookup has
    // its own 20-second limit, so a click can wait for about 40 seconds in all.
    const std::string id = find(selector);
    if (request("GET", "/session/" + session_ + "/element/" + id + "/enabled")["value"] == Json(true)) {
      try {
        request("POST", "/session/" + session_ + "/element/" + id + "/click", Json::object());
      } catch (const std::runtime_error& e) {
        // A refused click is not tried again; the selector is added because the driver's message
        // knows only the id.
        throw std::runtime_error(std::string(e.what()) + " (clicking " + selector + ")");
      }
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("element stays disabled: " + selector);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void AppUnderTest::click_button(const std::string& label) {
  const std::string l = xpath_literal(label);
  // Disabled buttons are left out by the XPath itself, so find() waits until the button is
  // enabled. normalize-space trims and collapses white space, so `label` must be written with
  // single spaces.
  click("//button[not(@disabled)][normalize-space(.)=" + l + " or @aria-label=" + l + "]");
}

// WebDriver adds the text to what a field already holds; nothing is cleared first.
void AppUnderTest::type(const std::string& selector, const std::string& text) {
  const std::string id = find(selector);
  request("POST", "/session/" + session_ + "/element/" + id + "/value", {{"text", text}});
}

void AppUnderTest::press(const std::string& key) {
  // The extra braces make arrays: one input source, holding a keyDown and a keyUp in that order.
  Json actions = {{"actions",
                   {{{"type", "key"},
                     {"id", "keyboard"},
                     {"actions", {{{"type", "keyDown"}, {"value", key}}, {{"type", "keyUp"}, {"value", key}}}}}}}};
  request("POST", "/session/" + session_ + "/actions", actions);
}

std::string AppUnderTest::screenshot_png() {
  const std::string b64 = request("GET", "/session/" + session_ + "/screenshot")["value"].get<std::string>();
  gsize len = 0;
  guchar* bytes = g_base64_decode(b64.c_str(), &len);
  // The length is passed because PNG data contains zero bytes, at which a plain C string would
  // end.
  std::string out(reinterpret_cast<const char*>(bytes), len);
  g_free(bytes);
  return out;
}

// Only a boolean true counts, so scripts turn other values into one with !!. A script that throws,
// as while the page still loads, means not yet. The time running out gives false, not an
// exception.
bool AppUnderTest::wait_until(const std::string& script, std::chrono::milliseconds timeout,
                              std::chrono::milliseconds every) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      if (execute(script) == Json(true)) return true;
    } catch (const std::exception&) {
    }
    std::this_thread::sleep_for(every);
  }
  return false;
}

void AppUnderTest::wait_for_page() {
  // The page marks the document with the brand once the boot reply is in.
  if (!wait_until("return !!window.__VC_IPC__ && document.documentElement.hasAttribute('data-brand');"))
    throw std::runtime_error("the page did not come up");
}

// None means either that there is no session bus or that nobody owns the name, which the bus
// answers with an error.
std::optional<std::string> bus_name_owner(const std::string& name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return std::nullopt;
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", name.c_str()),
                                            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  g_object_unref(bus);
  if (!r) return std::nullopt;
  const gchar* owner = nullptr;
  // The & makes `owner` point into `r` without a copy, so the string must be copied before `r` is
  // released.
  g_variant_get(r, "(&s)", &owner);
  std::string out = owner;
  g_variant_unref(r);
  return out;
}

std::optional<pid_t> bus_name_pid(const std::string& name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return std::nullopt;
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                            g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
                                            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  g_object_unref(bus);
  if (!r) return std::nullopt;
  guint32 pid = 0;
  // The number is copied out, so unlike a borrowed string it does not depend on `r`.
  g_variant_get(r, "(u)", &pid);
  g_variant_unref(r);
  return static_cast<pid_t>(pid);
}

// The deadline is checked between lookups, and one lookup may itself take up to 5 seconds, so the
// wait can run past `timeout`.
bool wait_for_bus_name(const std::string& name, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (bus_name_owner(name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace vc::e2e
