#include "core/engine/planned_write.hpp"

#include "core/engine/compare_and_write.hpp"

namespace vc {
namespace {

// Whether the write changed the file.
Expected<bool, WriteFailure> apply(const PlannedWrite& w) {
  if (!w.new_) {
    if (!w.old) return false;
    if (auto r = delete_if_unchanged(w.path, *w.old); !r) return Unexpected(WriteFailure{r.error()});
    return true;
  }
  if (w.old && *w.old == *w.new_) return false;
  if (auto r = compare_and_write_landed(w.path, w.old, *w.new_); !r) return Unexpected(r.error());
  return true;
}

// Whether the write's content is gone from the file again: the undo took it back, or
// failed only after its own content had landed.
bool undo(const PlannedWrite& w) {
  if (!w.old) return !w.new_ || delete_if_unchanged(w.path, *w.new_);
  // A write skipped because nothing changed is written again with the same bytes.
  auto r = compare_and_write_landed(w.path, w.new_, *w.old);
  return r || r.error().landed;
}

}  // namespace

Expected<void, PlannedWritesFailure> apply_planned_writes(const std::vector<PlannedWrite>& writes) {
  std::vector<bool> changed(writes.size(), false);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    auto r = apply(writes[i]);
    if (r) {
      changed[i] = *r;
      continue;
    }
    PlannedWritesFailure failure{std::move(r.error().error), std::vector<bool>(writes.size(), false)};
    failure.in_place[i] = r.error().landed;
    for (std::size_t j = i; j-- > 0;) {
      const bool taken_back = undo(writes[j]);
      failure.in_place[j] = changed[j] && !taken_back;
    }
    return Unexpected(std::move(failure));
  }
  return {};
}

Expected<void, FileError> write_planned_files(const std::vector<PlannedWrite>& writes) {
  auto applied = apply_planned_writes(writes);
  if (!applied) return Unexpected(std::move(applied.error().error));
  return {};
}

}  // namespace vc
