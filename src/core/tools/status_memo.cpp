#include "core/tools/status_memo.hpp"

#include "platform/fs/file_holds.hpp"

namespace vc {

std::shared_ptr<const StatusMemoEntry> StatusMemo::find(std::string_view tool) {
  std::lock_guard guard(lock_);
  const auto found = entries_.find(tool);
  return found == entries_.end() ? nullptr : found->second;
}

void StatusMemo::store(std::shared_ptr<const StatusMemoEntry> entry) {
  std::lock_guard guard(lock_);
  entries_[entry->inputs.tool] = std::move(entry);
}

void StatusMemo::forget(std::string_view tool) {
  std::lock_guard guard(lock_);
  if (const auto found = entries_.find(tool); found != entries_.end()) entries_.erase(found);
}

bool snapshot_matches(FileSnapshot& snapshot, const StatusMemoEntry& entry) {
  for (const auto& seen : entry.reads) {
    // A file that held bytes is compared in place; a missing or unreadable one is read
    // again, so its outcome is judged exactly as it was made.
    const bool same = seen->bytes ? file_holds(seen->path, *seen->bytes) : snapshot.read(seen->path) == *seen;
    if (!same) return false;
  }
  return true;
}

}  // namespace vc
