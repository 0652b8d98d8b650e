// Drives the real test executable in its real WebKitGTK window through WebKitWebDriver.
// Each AppUnderTest has its own temporary home, instance id and driver process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"

namespace vc::e2e {

using Json = nlohmann::json;

// The test executable's path (set by the build).
std::string app_binary();

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not end in time
  std::string out;
  std::string err;
};

// Runs a program to its end with exactly this environment; kills it after the time-out.
ProcessResult run_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          std::chrono::seconds timeout = std::chrono::seconds(30));

// Starts a program with this environment and returns its pid; output goes to the files.
pid_t start_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                    const std::filesystem::path& out, const std::filesystem::path& err);

// Waits for a started program to end: its exit status (128 + the signal when a signal
// ended it), or none when it is still running after the time-out.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::seconds timeout);

// The environment the application sees: the session bus and display of the test run, a
// temporary home, the fake service's origin and a unique instance id.
std::map<std::string, std::string> app_environment(const std::filesystem::path& home, const std::string& origin,
                                                   const std::string& instance_id);

std::string unique_instance_id();

// A loopback TCP port free at the time of the call.
int free_port();

inline const std::string kEscape = "\uE00C";
inline const std::string kTab = "\uE004";
inline const std::string kEnter = "\uE007";

// The outcome of a command called from the page: a reply or a rejection.
struct CallResult {
  bool ok = false;
  Json value;
};

// An application already running and waiting for a driver at this address (the
// host:port its WEBKIT_INSPECTOR_SERVER names).
struct AttachTo {
  std::string target;
};

class AppUnderTest {
 public:
  // Launches WebKitWebDriver and, through a new session, the application with this environment.
  explicit AppUnderTest(std::map<std::string, std::string> env, std::string binary = app_binary(),
                        bool start_now = true);
  // Launches WebKitWebDriver and opens a session on the running application.
  AppUnderTest(std::map<std::string, std::string> env, AttachTo running);
  // Creates the session, which launches the program (when not started by the constructor).
  void start();
  ~AppUnderTest();
  AppUnderTest(const AppUnderTest&) = delete;
  AppUnderTest& operator=(const AppUnderTest&) = delete;

  // Runs a script in the page; `arguments` as WebDriver passes them.
  Json execute(const std::string& script, const Json& args = Json::array());
  Json execute_async(const std::string& script, const Json& args = Json::array());

  // WebDriver's window rectangle: get, and set (width and height only).
  Json window_rect();
  Json set_window_size(int width, int height);

  // Calls a command through the page's bridge, exactly as the page does.
  CallResult call(const std::string& command, const Json& args = Json::object());

  // Input as a person gives it, through WebDriver's real pointer and keyboard events. An
  // element is named by a CSS selector, or by an XPath when it starts with "/"; each waits
  // until the element exists and is shown (and, for a click, enabled), else throws.
  std::string find(const std::string& selector, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void click(const std::string& selector);
  // Clicks the enabled button whose visible text (or accessible label) is exactly this.
  void click_button(const std::string& label);
  void type(const std::string& selector, const std::string& text);
  // One key pressed and released on the focused element: a WebDriver key such as
  // kEscape, or one character.
  void press(const std::string& key);
  // The window's page as PNG bytes.
  std::string screenshot_png();

  // Waits until the page has its bridge and the first screen's boot answer.
  void wait_for_page();
  // Polls a script until it returns true, every `every` (a benchmark timing a page's
  // first screen polls often, so the poll does not hide what it measures).
  bool wait_until(const std::string& script, std::chrono::milliseconds timeout = std::chrono::seconds(20),
                  std::chrono::milliseconds every = std::chrono::milliseconds(100));

  const std::map<std::string, std::string>& env() const { return env_; }

 private:
  void launch_driver();
  Json request(const std::string& method, const std::string& path, const Json& body = nullptr);

  std::map<std::string, std::string> env_;
  int port_ = 0;
  pid_t driver_ = -1;
  std::string binary_;
  std::string target_;
  std::string session_;
  test::TempDir logs_;
};

// Session-bus helpers: the unique name owning a well-known name, and its process id.
std::optional<std::string> bus_name_owner(const std::string& name);
std::optional<pid_t> bus_name_pid(const std::string& name);
bool wait_for_bus_name(const std::string& name, std::chrono::milliseconds timeout);

}  // namespace vc::e2e
