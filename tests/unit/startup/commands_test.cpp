// The command contract: exact names, argument checks, the boot mask and the process
// plugin's exit rules.
#include <gtest/gtest.h>

#include "core/keys/boot_mask.hpp"
#include "lib/command_table.hpp"
#include "lib/process_plugin.hpp"
#include "platform/shell/args.hpp"

namespace vc {
namespace {

TEST(CommandTable, HoldsTheTwentyOneNamesMatchedExactly) {
  const std::vector<std::string> names = {"boot", "tools", "models", "balance", "check_key", "save_key",
                                          "retry_key", "remove_key", "test", "connect", "restore",
                                          "restore_all", "import_tool", "open", "track", "report",
                                          "log_ui_error", "upload_logs", "restart", "check_update",
                                          "install_update"};
  EXPECT_EQ(command_table().size(), 21u);
  for (const auto& n : names) EXPECT_NE(find_command(n), nullptr) << n;
  for (const std::string n : {"Boot", "boot ", " boot", "bootx", "boo", "", "plugin:process|exit", "BOOT"})
    EXPECT_EQ(find_command(n), nullptr) << n;
}

TEST(CheckArgs, MissingAndMistypedArgumentsAreRejected) {
  using shell::ArgSpec;
  using shell::ArgType;
  const std::vector<ArgSpec> connect = {{"tool", ArgType::string, false},
                                        {"model", ArgType::string, false},
                                        {"updateModel", ArgType::boolean, true}};
  struct Case {
    nlohmann::ordered_json args;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{{"tool", "cc"}, {"model", "m"}}, true},
      {{{"tool", "cc"}, {"model", "m"}, {"updateModel", true}}, true},
      {{{"tool", "cc"}, {"model", "m"}, {"updateModel", nullptr}}, true},
      {{{"tool", "cc"}, {"model", "m"}, {"extra", 1}}, true},
      {{{"model", "m"}}, false},
      {{{"tool", 1}, {"model", "m"}}, false},
      {{{"tool", "cc"}, {"model", "m"}, {"updateModel", "true"}}, false},
      {nlohmann::ordered_json::array(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(!shell::check_args("connect", connect, c.args), c.ok) << c.args.dump();
}

TEST(CheckArgs, Int32Bounds) {
  const std::vector<shell::ArgSpec> exit = {{"code", shell::ArgType::int32, false}};
  for (auto [v, ok] : std::vector<std::pair<nlohmann::ordered_json, bool>>{
           {0, true}, {-1, true}, {2147483647, true}, {-2147483648LL, true}, {2147483648LL, false},
           {-2147483649LL, false}, {1.5, false}, {"3", false}, {nullptr, false}, {true, false}})
    EXPECT_EQ(!shell::check_args("exit", exit, {{"code", v}}), ok) << v.dump();
}

TEST(BootMask, SixAndFourAroundAnEllipsisOnlyForLongAsciiKeys) {
  struct Case {
    std::string key, mask;
  };
  const std::vector<Case> cases = {
      {"vc-abcdefghijklm", "vc-abc\u2026jklm"},
      {"vc-abcdefghijkl", "vc-\u2026"},
      {"", "vc-\u2026"},
      {std::string("vc-abcdefghij\xc3\xa9klmnopqrstuvwxyz01234"), "vc-\u2026"},
      {"vc-0123456789abcdefghijklmnopqrstuvwxyzABCD", "vc-012\u2026ABCD"},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_key(c.key), c.mask) << c.key;
}

// Records what the process plugin asked of the shell.
class RecordingShell final : public shell::Handle {
 public:
  void manage(std::type_index, std::shared_ptr<void>) override {}
  std::shared_ptr<void> state(std::type_index) const override { return nullptr; }
  bool has_window(const std::string& l) const override { return has_main && l == "main"; }
  bool unminimize(const std::string& l) override { requests.push_back("unminimize " + l); return true; }
  bool focus(const std::string& l) override { requests.push_back("focus " + l); return true; }
  void emit(const std::string&, const shell::Json&) override {}
  void restart() override { requests.push_back("restart"); }
  bool exit(int code) override { requests.push_back("exit " + std::to_string(code)); return true; }
  bool has_main = true;
  std::vector<std::string> requests;
};

class RecordingResolver final : public shell::Resolver {
 public:
  void resolve(const shell::Json& v) override { outcome = "reply " + v.dump(); }
  void reject(const shell::Json& v) override { outcome = "reject " + v.dump(); }
  std::string outcome;
};

TEST(ProcessPlugin, ExitNeedsASigned32BitCode) {
  struct Case {
    shell::Json args;
    std::vector<std::string> requests;
    bool replied;
  };
  const std::vector<Case> cases = {
      {{{"code", 3}}, {"exit 3"}, true},
      {{{"code", -2}}, {"exit -2"}, true},
      {shell::Json::object(), {}, false},
      {{{"code", "3"}}, {}, false},
      {{{"code", 4294967296LL}}, {}, false},
  };
  for (const auto& c : cases) {
    RecordingShell sh;
    auto resolver = std::make_shared<RecordingResolver>();
    shell::Invocation call{"plugin:process|exit", c.args, resolver};
    EXPECT_TRUE(process_plugin_handler(sh, "exit", call));
    EXPECT_EQ(sh.requests, c.requests) << c.args.dump();
    EXPECT_EQ(resolver->outcome.starts_with("reply"), c.replied) << resolver->outcome;
  }
}

TEST(ProcessPlugin, RestartAndUnknownNames) {
  RecordingShell sh;
  auto resolver = std::make_shared<RecordingResolver>();
  shell::Invocation call{"plugin:process|restart", shell::Json::object(), resolver};
  EXPECT_TRUE(process_plugin_handler(sh, "restart", call));
  EXPECT_EQ(sh.requests, std::vector<std::string>{"restart"});
  EXPECT_EQ(resolver->outcome, "reply null");
  EXPECT_FALSE(process_plugin_handler(sh, "quit", call));
}

TEST(SingleInstance, SecondLaunchUnminimisesThenFocusesMain) {
  RecordingShell sh;
  single_instance_callback(sh, {"app", "--x"}, "/tmp");
  EXPECT_EQ(sh.requests, (std::vector<std::string>{"unminimize main", "focus main"}));
  RecordingShell before_window;
  before_window.has_main = false;
  single_instance_callback(before_window, {}, "");
  EXPECT_TRUE(before_window.requests.empty());
}

}  // namespace
}  // namespace vc
