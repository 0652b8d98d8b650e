// The five ways an update step fails, as logs, reports and rejections name them.
#pragma once

#include <string>

#include "platform/updater/updater.hpp"

namespace vc {

enum class UpdateFailKind { check, net, download, signature, install };

// "check", "net", "download", "signature", "install".
const char* update_fail_kind_text(UpdateFailKind kind);

// The step that failed ("check", "download" or "install") and how.
struct UpdateFailure {
  std::string stage;
  UpdateFailKind kind;
};

// signature for a signature failure; net for an HTTP failure that is a connect failure
// or a time-out; the step's default kind for anything else.
UpdateFailKind classify_update_error(const UpdaterError& error, UpdateFailKind default_kind);

}  // namespace vc
