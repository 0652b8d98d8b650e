#include "platform/shell/shell.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/shell/args.hpp"
#include "platform/shell/bridge_script.hpp"
#include "platform/shell/call_text.hpp"
#include "platform/shell/main_thread.hpp"
#include "platform/shell/web_painting.hpp"

namespace vc::shell {
namespace {

constexpr const char* kScheme = "app";
constexpr const char* kOrigin = "app://localhost";

std::string own_executable() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// The page's calls arrive as JavaScript values, read in this process by WebKit's own
// JavaScript context, whose engine starts on the first call: tens of milliseconds of
// this thread on a busy small machine, on the way of `boot`. Started here while the page
// loads (when the loop has nothing else to do), it is ready when the first call comes.
gboolean start_javascript_engine(gpointer) {
  JSCContext* context = jsc_context_new();
  g_object_unref(context);
  return G_SOURCE_REMOVE;
}

std::string envelope(const char* key, const Json& value) {
  Json e = Json::object();
  e[key] = value;
  return e.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Answers one page call on the main thread; keeps the reply and its JS context alive
// while a worker computes.
class ScriptReply final : public Resolver {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}

  ~ScriptReply() override {
    auto* reply = reply_;
    auto* context = context_;
    post_to_main([reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  void resolve(const Json& value) override { send(envelope("ok", value)); }
  void reject(const Json& value) override { send(envelope("err", value)); }

 private:
  void send(std::string text) {
    {
      std::lock_guard lock(mutex_);
      if (answered_) return;
      answered_ = true;
    }
    auto* reply = webkit_script_message_reply_ref(reply_);
    auto* context = JSC_CONTEXT(g_object_ref(context_));
    post_to_main([reply, context, text = std::move(text)] {
      JSCValue* v = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::mutex mutex_;
  bool answered_ = false;
};

struct Window {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

class Shell final : public Handle {
 public:
  Shell(BuildOptions options, Context context, SingleInstanceCallback single_instance,
        std::vector<std::pair<std::string, PluginHandler>> plugins, InvokeHandler invoke, SetupHook setup)
      : options_(std::move(options)),
        context_(std::move(context)),
        single_instance_(std::move(single_instance)),
        plugins_(std::move(plugins)),
        invoke_(std::move(invoke)),
        setup_(std::move(setup)),
        granted_(context_.granted_plugin_commands.begin(), context_.granted_plugin_commands.end()) {
    context_.assets.global_script_hashes.push_back(bridge_script_hash());
  }

  Expected<int, std::string> run() {
    choose_web_painting();
    executable_ = own_executable();
    arguments_ = own_arguments();
    if (!gtk_init_check(nullptr, nullptr)) {
      const char* display = std::getenv("DISPLAY");
      return Unexpected(std::string("cannot open display: ") + (display ? display : ""));
    }
    automation_ = options_.automation_allowed && std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;

    app_ = gtk_application_new(options_.instance_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    if (!app_) return Unexpected(std::string("cannot create the application: invalid id ") + options_.instance_id);
    g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
    g_signal_connect(app_, "activate", G_CALLBACK(+[](GApplication*, gpointer) {}), nullptr);

    // Registered here rather than inside the run, so a refusal (the bus denies the name,
    // a broken bus) is a failure to start instead of a warning and a bare status.
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
      std::string message = "cannot register the single instance: ";
      message += error ? error->message : "unknown error";
      g_clear_error(&error);
      g_object_unref(app_);
      app_ = nullptr;
      return Unexpected(std::move(message));
    }

    std::vector<char*> argv;
    for (auto& a : arguments_) argv.push_back(a.data());
    if (argv.empty()) argv.push_back(const_cast<char*>("vellumcrest-desktop"));
    // Arguments are forwarded to a running instance, which ignores them.
    const int status = g_application_run(G_APPLICATION(app_), static_cast<int>(argv.size()), argv.data());
    running_ = false;
    const bool restart = restart_requested_;
    const int exit_code = exit_requested_ ? exit_code_ : status;
    std::optional<std::string> failure = failure_;
    windows_.clear();
    g_object_unref(app_);
    app_ = nullptr;
    if (failure) return Unexpected(*failure);
    if (restart) return restart_process();
    return exit_code;
  }

  // Handle ------------------------------------------------------------------
  void manage(std::type_index type, std::shared_ptr<void> value) override {
    std::lock_guard lock(state_mutex_);
    state_[type] = std::move(value);
  }
  std::shared_ptr<void> state(std::type_index type) const override {
    std::lock_guard lock(state_mutex_);
    auto it = state_.find(type);
    return it == state_.end() ? nullptr : it->second;
  }

  bool has_window(const std::string& label) const override { return find_window(label) != nullptr; }

  bool unminimize(const std::string& label) override {
    auto* w = find_window(label);
    if (!w) return false;
    gtk_window_deiconify(GTK_WINDOW(w->window));
    return true;
  }

  bool focus(const std::string& label) override {
    auto* w = find_window(label);
    if (!w) return false;
    // Presenting a hidden window would show it; focusing must not.
    if (gtk_widget_get_visible(w->window)) gtk_window_present(GTK_WINDOW(w->window));
    return true;
  }

  void emit(const std::string& event, const Json& payload) override {
    std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    post_to_main([this, event, text] {
      for (auto& w : windows_) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&b, "{sv}", "event", g_variant_new_string(event.c_str()));
        g_variant_builder_add(&b, "{sv}", "payload", g_variant_new_string(text.c_str()));
        webkit_web_view_call_async_javascript_function(
            w.view, "if (window.__VC_IPC_EMIT__) window.__VC_IPC_EMIT__(event, payload);", -1,
            g_variant_builder_end(&b), nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
  }

  void restart() override {
    post_to_main([this] {
      restart_requested_ = true;
      if (app_) g_application_quit(G_APPLICATION(app_));
    });
  }

  bool exit(int code) override {
    if (!running_) return false;
    post_to_main([this, code] {
      exit_requested_ = true;
      exit_code_ = code;
      if (app_) g_application_quit(G_APPLICATION(app_));
    });
    return true;
  }

 private:
  Window* find_window(const std::string& label) const {
    for (auto& w : windows_)
      if (w.label == label) return const_cast<Window*>(&w);
    return nullptr;
  }

  // Start-up, on the primary instance -----------------------------------------
  static int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer self_ptr) {
    auto* self = static_cast<Shell*>(self_ptr);
    if (g_application_command_line_get_is_remote(cmdline)) {
      int argc = 0;
      gchar** argv = g_application_command_line_get_arguments(cmdline, &argc);
      std::vector<std::string> args(argv, argv + argc);
      g_strfreev(argv);
      const gchar* cwd = g_application_command_line_get_cwd(cmdline);
      if (self->single_instance_) self->single_instance_(*self, args, cwd ? cwd : "");
      return 0;
    }
    if (!self->started_) {
      self->started_ = true;
      self->running_ = true;
      self->start();
    }
    return 0;
  }

  void start() {
    web_context_ = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(web_context_, kScheme, on_scheme_request, this, nullptr);
    auto* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    set_default_icon();
    if (automation_) {
      // WebDriver asks for the window; hold the application until it does.
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
      g_application_hold(G_APPLICATION(app_));
      return;
    }
    create_windows(false);
    run_setup();
  }

  void run_setup() {
    if (!setup_) return;
    auto result = setup_(*this);
    if (!result) {
      failure_ = "error encountered during setup hook: " + result.error();
      g_application_quit(G_APPLICATION(app_));
    }
  }

  void set_default_icon() {
    if (context_.default_icon_rgba.size() != 32 * 32 * 4) return;
    GBytes* bytes = g_bytes_new(context_.default_icon_rgba.data(), context_.default_icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
    g_bytes_unref(bytes);
  }

  void create_windows(bool automation) {
    for (const auto& cfg : context_.windows) create_window(cfg, automation);
  }

  WebKitWebView* create_window(const WindowConfig& cfg, bool automation) {
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "ipc", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::ipc", G_CALLBACK(on_message), this);
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                              "user-content-manager", ucm, "is-controlled-by-automation",
                                              automation ? TRUE : FALSE, nullptr));
    g_object_unref(ucm);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                       return nullptr;  // the page opens no windows; links go through `open`
                     }),
                     nullptr);

    GtkWidget* window = gtk_application_window_new(app_);
    gtk_window_set_title(GTK_WINDOW(window), cfg.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), cfg.width, cfg.height);
    if (cfg.min_width > 0 || cfg.min_height > 0) {
      GdkGeometry geometry{};
      geometry.min_width = cfg.min_width;
      geometry.min_height = cfg.min_height;
      gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (cfg.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    // The page names the brand once the back end has told it; the window title follows.
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), window);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);
    windows_.push_back(Window{cfg.label, window, view});

    webkit_web_view_load_uri(view, page_url(cfg.url).c_str());
    gtk_widget_show_all(window);
    if (!javascript_engine_started_) {
      javascript_engine_started_ = true;
      g_idle_add_full(G_PRIORITY_LOW, start_javascript_engine, nullptr, nullptr);
    }
    return view;
  }

  std::string page_url(const std::string& url) const {
#ifdef VC_DEV_SERVER
    if (!context_.dev_url.empty()) return context_.dev_url + url;
#endif
    return std::string(kOrigin) + "/" + url;
  }

  static void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer window) {
    const char* title = webkit_web_view_get_title(view);
    if (title && *title) gtk_window_set_title(GTK_WINDOW(window), title);
  }

  static void on_window_destroyed(GtkWidget* widget, gpointer self_ptr) {
    auto* self = static_cast<Shell*>(self_ptr);
    std::erase_if(self->windows_, [&](const Window& w) { return w.window == widget; });
  }

  // Keeps every view on the embedded page; outside addresses go through the `open` command.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string u = uri ? uri : "";
      if (!u.starts_with(std::string(kOrigin) + "/") && u != "about:blank") {
#ifdef VC_DEV_SERVER
        if (u.starts_with("http://localhost:1420/")) return FALSE;
#endif
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  // Automation (test executable only) -----------------------------------------
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
    auto* self = static_cast<Shell*>(self_ptr);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->context_.product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(self->context_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                        static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self_ptr) {
    auto* self = static_cast<Shell*>(self_ptr);
    if (!self->windows_.empty() || self->context_.windows.empty()) return nullptr;
    WebKitWebView* first = nullptr;
    for (const auto& cfg : self->context_.windows) {
      auto* view = self->create_window(cfg, true);
      if (!first) first = view;
    }
    self->run_setup();
    g_application_release(G_APPLICATION(self->app_));
    return first;
  }

  // The embedded page ------------------------------------------------------------
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<Shell*>(self_ptr);
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    auto asset = find_asset(self->context_.assets, path);
    GBytes* bytes = asset ? g_bytes_new(asset->bytes.data(), asset->bytes.size()) : g_bytes_new(nullptr, 0);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, asset ? static_cast<gint64>(asset->bytes.size()) : 0);
    webkit_uri_scheme_response_set_status(response, asset ? 200 : 404, asset ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response, asset ? asset->mime_type.c_str() : "text/plain");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const std::string csp = content_security_policy(self->context_.csp, self->context_.assets, path);
    soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // The command bridge ------------------------------------------------------------
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self_ptr) {
    auto* self = static_cast<Shell*>(self_ptr);
    auto resolver = std::make_shared<ScriptReply>(reply, jsc_value_get_context(message));
    if (!jsc_value_is_string(message)) {
      resolver->reject("malformed call");
      return TRUE;
    }
    gchar* raw = jsc_value_to_string(message);
    auto parsed = read_call_text(raw ? std::string_view(raw) : std::string_view());
    g_free(raw);
    if (!parsed) {
      resolver->reject(parsed.error());
      return TRUE;
    }
    Json& call = *parsed;
    if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
      resolver->reject("malformed call");
      return TRUE;
    }
    // The arguments are moved, never copied: the call's tree is handed over whole.
    auto args = call.find("args");
    Invocation inv{call["cmd"].get<std::string>(), args == call.end() ? Json::object() : std::move(*args),
                   resolver};
    if (!inv.args.is_object()) {
      resolver->reject("invalid args for command " + inv.command + ": expected an object");
      return TRUE;
    }
    self->dispatch(inv);
    return TRUE;
  }

  void dispatch(Invocation& inv) {
    if (inv.command.starts_with("plugin:")) {
      if (!granted_.contains(inv.command)) {
        inv.resolver->reject(inv.command + " not allowed: the window's permissions do not grant it");
        return;
      }
      if (inv.command.starts_with("plugin:event|")) {
        event_command(inv);
        return;
      }
      // "plugin:<name>|<command>"
      auto bar = inv.command.find('|');
      std::string name = inv.command.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
      std::string command = bar == std::string::npos ? "" : inv.command.substr(bar + 1);
      for (auto& [plugin, handler] : plugins_)
        if (plugin == name && handler && handler(*this, command, inv)) return;
      inv.resolver->reject("plugin command " + inv.command + " not found");
      return;
    }
    if (invoke_ && invoke_(*this, inv)) return;
    inv.resolver->reject("command " + inv.command + " not found");
  }

  // The event functions: the page keeps its own listeners, so listening needs nothing
  // here; an event the page emits goes to every window's listeners, as the back end's do.
  void event_command(Invocation& inv) {
    const std::string command = inv.command.substr(std::string("plugin:event|").size());
    if (command != "listen" && command != "unlisten" && command != "emit") {
      inv.resolver->reject("plugin command " + inv.command + " not found");
      return;
    }
    if (auto error = check_args(command, {{"event", ArgType::string, false}}, inv.args)) {
      inv.resolver->reject(*error);
      return;
    }
    if (command == "emit") emit(inv.args["event"].get<std::string>(), inv.args.value("payload", Json()));
    inv.resolver->resolve(nullptr);
  }

  // Restart ------------------------------------------------------------------------
  Expected<int, std::string> restart_process() {
    // Hand the instance name back before the new image asks for it.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ReleaseName",
                                                g_variant_new("(s)", options_.instance_id.c_str()), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (r) g_variant_unref(r);
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    if (executable_.empty()) return Unexpected(std::string("restart: the executable path is unknown"));
    // An automation session does not survive the restart; the new image starts plainly.
    if (automation_) ::unsetenv("WEBKIT_INSPECTOR_SERVER");
    std::vector<char*> argv;
    for (auto& a : arguments_) argv.push_back(a.data());
    if (argv.empty()) argv.push_back(executable_.data());
    argv.push_back(nullptr);
    ::execv(executable_.c_str(), argv.data());
    return Unexpected(std::string("restart: ") + std::strerror(errno));
  }

  BuildOptions options_;
  Context context_;
  SingleInstanceCallback single_instance_;
  std::vector<std::pair<std::string, PluginHandler>> plugins_;
  InvokeHandler invoke_;
  SetupHook setup_;
  std::set<std::string> granted_;

  GtkApplication* app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<Window> windows_;
  bool automation_ = false;
  bool started_ = false;
  bool javascript_engine_started_ = false;
  std::atomic<bool> running_{false};
  bool restart_requested_ = false;
  bool exit_requested_ = false;
  int exit_code_ = 0;
  std::optional<std::string> failure_;
  std::string executable_;
  std::vector<std::string> arguments_;

  mutable std::mutex state_mutex_;
  std::map<std::type_index, std::shared_ptr<void>> state_;
};

}  // namespace

Builder::Builder(BuildOptions options) : options_(std::move(options)) {}

Builder& Builder::single_instance(SingleInstanceCallback callback) {
  single_instance_ = std::move(callback);
  plugins_.push_back("single-instance");
  return *this;
}

Builder& Builder::opener() {
  plugins_.push_back("opener");
  return *this;
}

Builder& Builder::plugin(const std::string& name, PluginHandler handler) {
  plugins_.push_back(name);
  plugin_handlers_.emplace_back(name, std::move(handler));
  return *this;
}

Builder& Builder::updater() {
  plugins_.push_back("updater");
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Expected<int, std::string> Builder::run(Context context) {
  // The shell lives until the process ends: command bodies may still hold its handle.
  auto* shell = new Shell(options_, std::move(context), single_instance_, plugin_handlers_, invoke_, setup_);
  return shell->run();
}

}  // namespace vc::shell
