// Everything under the throw-away home as it is at one moment: each entry's kind, mode,
// inode and content (a file's bytes, a link's target). Steps are checked by comparing
// the scans taken around them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

namespace vc::roads {

enum class EntryKind { file, folder, link, fifo, other };

struct Entry {
  EntryKind kind = EntryKind::other;
  mode_t mode = 0;  // permission bits
  ino_t inode = 0;
  nlink_t links = 0;
  std::string content;  // a file's bytes, a link's target
  bool operator==(const Entry&) const = default;
};

// Keyed by the path under the home, links not followed.
using Scan = std::map<std::filesystem::path, Entry>;

Scan scan_home(const std::filesystem::path& home);

// The entry at the path, or null.
const Entry* find_entry(const Scan& scan, const std::filesystem::path& path);

// No entry, or a regular file: what a tool's file may be replaced by or with.
inline bool file_or_nothing(const Entry* e) { return !e || e->kind == EntryKind::file; }

const char* entry_kind_word(EntryKind kind);

}  // namespace vc::roads
