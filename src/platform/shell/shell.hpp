// The desktop shell: a GTK window hosting WebKitGTK, a command bridge from the page,
// events to the page, the embedded page files under a content security policy,
// single-instance activation, restart and exit. Nothing here knows the application.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/expected.hpp"
#include "platform/shell/assets.hpp"

namespace vc::shell {

using Json = nlohmann::ordered_json;

struct WindowConfig {
  std::string label;
  std::string url;  // relative to the page origin
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool center = false;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string windows_install_mode;
};

// The application configuration the shell starts from; fixed when the application is built.
struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string package_authors;
  std::string package_description;
  std::string package_code_name;
  std::vector<WindowConfig> windows;
  std::vector<std::string> csp;  // directives, in order
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  std::string macos_minimum_system_version;
  UpdaterConfig updater;
  // Plugin commands the page may call, e.g. "plugin:event|listen". The application's own
  // commands are not governed by this list.
  std::vector<std::string> granted_plugin_commands;
  AssetTable assets;
  std::vector<std::uint8_t> default_icon_rgba;  // 32 x 32
};

class Resolver;

// One call from the page.
struct Invocation {
  std::string command;
  Json args;  // always an object
  std::shared_ptr<Resolver> resolver;
};

// Gives a call its one outcome. Thread-safe; may be used from any thread; the page is
// answered on the main thread. Dropping a resolver without an outcome answers nothing.
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual void resolve(const Json& reply) = 0;
  virtual void reject(const Json& value) = 0;
};

// The running shell as the application's code sees it.
class Handle {
 public:
  virtual ~Handle() = default;
  // Managed state, looked up by type.
  virtual void manage(std::type_index type, std::shared_ptr<void> value) = 0;
  virtual std::shared_ptr<void> state(std::type_index type) const = 0;
  template <class T>
  void manage(std::shared_ptr<T> value) {
    manage(std::type_index(typeid(T)), std::static_pointer_cast<void>(value));
  }
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state(std::type_index(typeid(T))));
  }

  // Window requests, by label; false when there is no such window.
  virtual bool has_window(const std::string& label) const = 0;
  virtual bool unminimize(const std::string& label) = 0;
  virtual bool focus(const std::string& label) = 0;

  // Safe from any thread.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  virtual void restart() = 0;
  // False when the request cannot reach the event loop.
  virtual bool exit(int code) = 0;
};

using InvokeHandler = std::function<bool(Handle&, Invocation&)>;
using PluginHandler = std::function<bool(Handle&, const std::string& command, Invocation&)>;
using SetupHook = std::function<Expected<void, std::string>(Handle&)>;
using SingleInstanceCallback =
    std::function<void(Handle&, const std::vector<std::string>& argv, const std::string& cwd)>;

struct BuildOptions {
  std::string instance_id;          // the application id for single-instance activation
  bool automation_allowed = false;  // WebDriver may drive the window
};

class Builder {
 public:
  explicit Builder(BuildOptions options);
  Builder& single_instance(SingleInstanceCallback callback);
  Builder& opener();
  Builder& plugin(const std::string& name, PluginHandler handler);
  Builder& updater();
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);
  // Runs the event loop until the application ends. The value is the exit status; a
  // failure to build or run the shell (or a failed setup hook) is an error text.
  Expected<int, std::string> run(Context context);

 private:
  BuildOptions options_;
  SingleInstanceCallback single_instance_;
  std::vector<std::string> plugins_;
  std::vector<std::pair<std::string, PluginHandler>> plugin_handlers_;
  InvokeHandler invoke_;
  SetupHook setup_;
};

}  // namespace vc::shell
