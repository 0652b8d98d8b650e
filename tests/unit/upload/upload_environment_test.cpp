// The environment line of upload_logs with the tools' real inspection: a flag wins over
// connected, connected over installed, and a tool that is neither is missing.
#include <gtest/gtest.h>

#include "lib/commands/upload_logs.hpp"
#include "unit/engine/engine_home.hpp"

namespace vc {
namespace {

using test::FakeRequest;
using test::FakeResponse;

TEST(UploadEnvironment, ToolStatesFromInspection) {
  test::EngineHome h;
  h.service.route("POST", "/api/desktop/logs", [](const FakeRequest&) {
    return FakeResponse::json(R"({"success":true,"data":{"code":"E-1"}})");
  });
  const auto bin = h.home / "bin";
  h.app.path_dirs = {bin};
  for (const char* exe : {"codex", "claude", "gemini"}) test::write_file(bin / exe, "#!/bin/sh\n");

  // Claude Code and Codex connected; then the user changes Codex's provider settings.
  ASSERT_TRUE(h.run("cc")) << h.log();
  ASSERT_TRUE(h.run("cx", "gpt-6.1-sol")) << h.log();
  const auto codex = h.at(".codex/config.toml");
  std::string text = test::read_file(codex);
  const auto at = text.find("\"responses\"");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 11, "\"chat\"");
  test::write_file(codex, text);

  UploadSettings settings;
  settings.tool_state = inspected_tool_states(h.app);
  auto reply = run_upload_logs(h.app, settings);
  ASSERT_TRUE(reply) << reply.error().dump();
  const std::string expected =
      " INFO upload_environment version=1.1.0 cc=connected cx=drift oc=missing cd=missing km=missing gm=installed "
      "wb=missing ch=missing ag=missing ds=missing\n";
  EXPECT_NE(h.log().find(expected), std::string::npos) << h.log();
  for (const auto& r : h.service.requests()) {
    if (r.target == "/api/desktop/logs") {
      EXPECT_TRUE(Json::parse(r.body)["log"].get<std::string>().ends_with(expected));
    }
  }
}

}  // namespace
}  // namespace vc
