#pragma once

#include <memory>
#include <string>

#include "lib/app.hpp"
#include "lib/app_environment.hpp"
#include "platform/base/expected.hpp"
#include "platform/http/http_client.hpp"
#include "platform/shell/shell.hpp"

namespace vc {

// The shared client's settings: the product's User-Agent, no redirects, a 15-second
// connect time-out, and no proxy at all for a plain-HTTP origin on 127.0.0.1.
HttpClientSettings service_client_settings(const std::string& origin);

// Builds App from the environment: folders, search path, overrides, the shared client,
// log and report state, rules and the session id. Fails only with "no home directory".
Expected<std::shared_ptr<App>, std::string> build_app(const AppEnvironment& env);

// The setup hook: builds App, writes the startup line, installs the panic hook, reports a
// crash of the previous run, removes what a killed update left beside the installed
// folder, and hands App to the shell.
Expected<void, std::string> setup_app_state(shell::Handle& shell);

}  // namespace vc
