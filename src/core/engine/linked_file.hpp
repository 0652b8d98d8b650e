// A recorded file behind symbolic links (a dotfiles folder laid out by GNU stow): the
// link may since lead elsewhere, or nowhere, while the file our write went to still
// holds our values.
#pragma once

#include <filesystem>
#include <optional>

#include "core/diag/problem.hpp"
#include "core/engine/change_record.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// The file our write went to is not the one the recorded path leads to now: a link on
// the path has been re-pointed (or replaced) since. False when the record does not know
// where the write went (no link then, or a record of an earlier build).
bool link_re_pointed(const FileRecord& recorded);

// The entry restore works on when a link on the recorded path has been re-pointed since
// the write: a copy of it naming the file the write went to (its `target`). None while
// the path still leads there, or when the record does not know where the write went
// (no link then, or a record of an earlier build): the recorded path is the file.
std::optional<FileRecord> retargeted(const FileRecord& recorded);

// For a recorded file that reads as missing at `read`: deleted, unless a link on its
// path (the file itself, or a folder of it such as a linked ~/.codex) or on the path of
// its target leads nowhere, or the file our write reached through a link has no folder
// any more (the link may be gone too); then its folder is away (unmounted, moved) and
// the file comes back with it, our values in it. That is the kind io naming the
// recorded path. A file that is there again when looked at once more (the folder came
// back meanwhile) is the kind race: it is read at the next try.
Expected<void, FileError> check_missing(const FileRecord& recorded, const std::filesystem::path& read);

}  // namespace vc
