#include "lib/commands/log_ui_error.hpp"
#include "lib/commands/report.hpp"
#include "unit/report/report_fixture.hpp"

namespace vc {
namespace {

struct NoShell : ShellAccess {
  void restart() override {}
  void emit(const std::string&, const Json&) override {}
};

class Commands : public test::ReportFixture {
 protected:
  Commands() {
    app_.reporter = reporter_;
    app_.api = ctx_.api;
    app_.key_cache = key_cache_;
    app_.logger = logger_;
    app_.data_dir = data_dir();
  }
  CommandOutcome call(CommandOutcome (*body)(CommandContext&), const Json& args) {
    CommandContext ctx{app_, args, shell_};
    return body(ctx);
  }
  App app_;
  NoShell shell_;
};

TEST_F(Commands, ReportRepliesNullAndSendsInTheBackground) {
  key_cache_->key = "vc-stored";
  auto reply = call(cmd_report, Json{{"event", "error"}, {"kind", "ui"}, {"code", "render"}});
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->is_null());
  ASSERT_TRUE(service_.wait_for_requests(1));
  EXPECT_EQ(body(0)["code"], "render");
  EXPECT_EQ(service_.requests()[0].header("authorization"), "Bearer vc-stored");
}

TEST_F(Commands, DroppedReportRepliesNullToo) {
  for (const Json& args : {Json{{"event", "crash"}, {"kind", "ui"}, {"code", "x"}},
                           Json{{"event", "error"}, {"kind", "ui"}, {"code", std::string(41, 'a')}},
                           Json{{"event", "error"}, {"kind", "ui"}, {"code", "Upper"}}}) {
    auto reply = call(cmd_report, args);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->is_null());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(service_.request_count(), 0u);
}

TEST_F(Commands, LogUiErrorWritesOneCappedLineAndNoReport) {
  std::string stack;
  while (stack.size() < 5000) stack += "at f (app.js:1:2) ";
  auto reply = call(cmd_log_ui_error, Json{{"message", std::string(400, '!')}, {"stack", stack}});
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->is_null());
  const std::string log = test::read_file(log_file());
  const std::string expected_stack = stack.substr(0, 2000);
  EXPECT_NE(log.find(" ERROR ui_error message=" + std::string(300, '!') + " stack=\"" + expected_stack + "\"\n"),
            std::string::npos)
      << log.substr(0, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(service_.request_count(), 0u);
}

}  // namespace
}  // namespace vc
