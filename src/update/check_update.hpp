// The command check_update: the rules fetch and the updater's check side by side, then
// one answer for the page. It never rejects.
#pragma once

#include <optional>
#include <string>

#include "core/diag/problem.hpp"
#include "core/rules/rules.hpp"
#include "lib/app.hpp"
#include "lib/command.hpp"
#include "platform/base/expected.hpp"
#include "update/check_for_update.hpp"
#include "update/update_fail_kind.hpp"

namespace vc {

// The reply: keys in this order, compact.
struct UpdateCheckResult {
  bool available = false;
  std::string version;
  bool required = false;
  bool checked = false;
  bool operator==(const UpdateCheckResult&) const = default;
};

Json update_check_result_json(const UpdateCheckResult& result);

// How the updater's check ended: failed, nothing offered, or the offered version's text.
using UpdaterAnswer = Expected<std::optional<std::string>, UpdateFailKind>;

// The reply, the log line and the report that the updater's answer and the rules call for.
struct UpdateCheckDecision {
  UpdateCheckResult reply;
  bool error = false;                  // ERROR rather than INFO
  std::string result;                  // "available", "current" or a failure kind
  std::optional<std::string> version;  // the log's version field, with "available"
  std::optional<UpdateFailKind> report;
  bool operator==(const UpdateCheckDecision&) const = default;
};
UpdateCheckDecision decide_update_check(const UpdaterAnswer& answer, const Rules& rules);

// The body of check_update, with the updater it asks.
Json run_check_update(App& app, const UpdaterSource& source);

}  // namespace vc
