// Runs a command-line tool (openssl, minisign, tar, curl) to its end.
#pragma once

#include <string>
#include <vector>

namespace vc::test {

// The tool's exit status (-1 when it could not start or was killed); its output goes to
// `output` when given, standard error is dropped. The search path finds the tool.
int run_tool(const std::vector<std::string>& argv, std::string* output = nullptr);

// Same, but a failure ends the test program with the command in the message.
void must_run_tool(const std::vector<std::string>& argv);

}  // namespace vc::test
