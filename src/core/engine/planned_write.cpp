#include "core/engine/planned_write.hpp"

#include "core/engine/compare_and_write.hpp"

namespace vc {
namespace {

Expected<void, FileError> apply(const PlannedWrite& w) {
  if (!w.new_) {
    if (!w.old) return {};
    return delete_if_unchanged(w.path, *w.old);
  }
  if (w.old && *w.old == *w.new_) return {};
  return compare_and_write(w.path, w.old, *w.new_);
}

void undo(const PlannedWrite& w) {
  if (!w.old) {
    if (w.new_) (void)delete_if_unchanged(w.path, *w.new_);
    return;
  }
  // A write skipped because nothing changed is written again with the same bytes.
  (void)compare_and_write(w.path, w.new_, *w.old);
}

}  // namespace

Expected<void, FileError> write_planned_files(const std::vector<PlannedWrite>& writes) {
  for (std::size_t i = 0; i < writes.size(); ++i) {
    auto r = apply(writes[i]);
    if (r) continue;
    for (std::size_t j = i; j-- > 0;) undo(writes[j]);
    return r;
  }
  return {};
}

}  // namespace vc
