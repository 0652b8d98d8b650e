// A follow key names the model a tool uses. The user may pick another model after
// connecting, and that choice is theirs, unless it only works through a provider entry
// of ours, which restore takes out of the same file: then it goes back with it.
#pragma once

#include "core/doc/document.hpp"
#include "core/engine/change_record.hpp"

namespace vc {

// Whether the follow key `field` of `file` holds a value that only works through an
// entry the record wrote into a table of the tool's (a provider, a model table). Such a
// value names the entry, whole or as the part before a "/" (OpenCode's and Kimi Code's
// "vellumcrest/<model>"), or stands under a key of the file that still selects one of
// them by name (Codex's model while model_provider still holds our provider's name).
// The names come from the record's own key paths, so no model list is needed. False for
// any other field and for a value that is not a string.
bool follows_our_provider(const Document& document, const FileRecord& file, const Field& field);

}  // namespace vc
