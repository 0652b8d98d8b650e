#include "core/engine/config_engine.hpp"

#include <algorithm>
#include <optional>

#include "core/diag/outcome.hpp"
#include "core/doc/document_paths.hpp"
#include "core/doc/json_equality.hpp"
#include "core/engine/backup.hpp"
#include "core/engine/change_record.hpp"
#include "core/engine/created_folders.hpp"
#include "core/engine/fingerprint.hpp"
#include "core/engine/follow_key.hpp"
#include "core/engine/linked_file.hpp"
#include "core/engine/our_entries.hpp"
#include "core/engine/path_text.hpp"
#include "core/engine/planned_write.hpp"
#include "core/engine/read_text_file.hpp"
#include "core/engine/restore.hpp"
#include "core/engine/stale_temp_files.hpp"
#include "core/engine/value_matches_ours.hpp"
#include "core/tools/plan_tool_config.hpp"
#include "platform/fs/path_links.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;

const FileRecord* find_file(const std::optional<Record>& record, const fs::path& path) {
  if (!record) return nullptr;
  for (const auto& file : record->files)
    if (file.path == path) return &file;
  return nullptr;
}

const Field* find_field(const FileRecord* file, const KeyPath& path) {
  if (!file) return nullptr;
  for (const auto& field : file->fields)
    if (field.path == path) return &field;
  return nullptr;
}

// A file of the record that the plan no longer names: its override or folder changed.
// Or a link on its path re-pointed since: the file our write went to is not the one the
// path leads to now, and it keeps our values until it is restored.
bool has_moved_files(const Record& record, const std::vector<FilePlan>& plans) {
  for (const auto& file : record.files) {
    const bool planned = std::any_of(plans.begin(), plans.end(), [&](const FilePlan& p) { return p.path == file.path; });
    if (!planned || link_re_pointed(file)) return true;
  }
  return false;
}

// The user's own value of a key we wrote before: for a value whose entries we recorded,
// what is left of it without ours; for any other value, the first `before` when the
// key still holds ours or is a follow key. None when the key's value is simply theirs.
std::optional<Json> carried_before(const Document& document, const Field& old_field) {
  if (value_matches_ours(document, old_field)) return old_field.before;
  if (auto theirs = value_without_our_entries(document, old_field)) return theirs;
  if (is_follow_key(old_field.path)) return old_field.before;
  return std::nullopt;
}

// The field of one edit, built on the document as it stands before the edit.
Field field_for_edit(const Document& document, const ConfigEdit& edit, const Field* old_field) {
  Field field;
  field.path = edit.path;
  if (auto before = old_field ? carried_before(document, *old_field) : std::nullopt) {
    field.before = std::move(*before);
    field.created_parents = old_field->created_parents;
  } else {
    field.created_parents = key_prefixes(document, edit.path);
    if (old_field) {
      for (const auto& parent : old_field->created_parents)
        if (std::find(field.created_parents.begin(), field.created_parents.end(), parent) == field.created_parents.end())
          field.created_parents.push_back(parent);
      std::stable_sort(field.created_parents.begin(), field.created_parents.end(),
                       [](const KeyPath& a, const KeyPath& b) { return a.size() < b.size(); });
    }
    field.before = get_at_path(document, edit.path).value_or(Json(nullptr));
  }
  if (edit.value) {
    field.ours = fingerprint(*edit.value);
    field.ours_entries = entry_fingerprints(*edit.value);
  }
  // Until this run's write lands, the file holds the earlier run's value of ours here.
  if (old_field)
    if (const auto current = get_at_path(document, edit.path); current && value_matches_ours(current, *old_field))
      if (std::string print = fingerprint(*current); print != field.ours) field.earlier_ours = std::move(print);
  return field;
}

// The record once every file of the run was written: no earlier run's values left to name.
Record landed(Record record) {
  for (auto& file : record.files) {
    file.earlier_after.clear();
    for (auto& field : file.fields) field.earlier_ours.reset();
  }
  return record;
}

// Every edit must read back from the rendered text exactly as planned.
bool edits_took(const Document& reparsed, const std::vector<ConfigEdit>& edits) {
  for (const auto& edit : edits) {
    const auto now = get_at_path(reparsed, edit.path);
    if (edit.value ? !(now && json_equal(*now, *edit.value)) : now.has_value()) return false;
  }
  return true;
}

// Some value the record says we set (other than a follow key) is still ours here.
bool holds_our_values(const Document& document, const FileRecord& file) {
  return std::any_of(file.fields.begin(), file.fields.end(), [&](const Field& field) {
    return field.ours && !is_follow_key(field.path) && value_matches_ours(document, field);
  });
}

// The entry of a file that a failed run did not leave written: it holds what the run
// read, so `after` is the hash of those bytes. The backup made of those very bytes
// then still serves, and our values, which the file does not hold, are never taken
// for the user's by a later run.
FileRecord unwritten(FileRecord file, const std::optional<std::string>& read) {
  file.after = read ? sha256_hex(*read) : std::string();
  return file;
}

class Run {
 public:
  Run(const EngineContext& ctx, const ToolOperation& op) : ctx_(ctx), op_(op) {}

  Expected<void, FileError> go() {
    auto result = run();
    // Whatever became of the run, the backups that the record now on disk does not
    // name go: given up, made in vain, or left by a moved-file restore.
    delete_unnamed_backups(ctx_.data_dir, op_.tool);
    return result;
  }

 private:
  Expected<void, FileError> run() {
    auto plans = plan();
    for (const auto& p : plans) log_file(op_.operation, p.path);

    auto old = load_record(ctx_.data_dir, op_.tool);
    if (!old) return Unexpected(old.error());
    std::vector<fs::path> written = {record_path(ctx_.data_dir, op_.tool), backups_dir(ctx_.data_dir) / "-"};
    for (const auto& p : plans) written.push_back(p.path);
    remove_stale_temp_files(written);
    if (*old && has_moved_files(**old, plans)) {
      for (const auto& file : (*old)->files) log_file("restore_moved", file.path);
      if (auto restored = restore_moved_files(ctx_.data_dir, op_.tool); !restored) return Unexpected(restored.error());
      moved_ = std::move(**old);
      // The restore may have changed a list the plan read; plan on what is there now.
      plans = plan();
      // And it rewrote or removed the record; the engine lock keeps anyone else from it,
      // so without a restore the record read above is the one on disk.
      old = load_record(ctx_.data_dir, op_.tool);
      if (!old) return Unexpected(old.error());
    }
    old_ = std::move(*old);

    std::vector<PlannedWrite> writes;
    Record record{std::string(op_.tool), op_.model, {}};
    for (std::size_t i = 0; i < plans.size(); ++i) {
      auto file = edit_file(plans[i], i, writes);
      if (!file) return Unexpected(file.error());
      record.files.push_back(std::move(*file));
    }

    if (auto done = write_change_record(ctx_.data_dir, record); !done) return Unexpected(done.error());

    auto files = apply_planned_writes(writes);
    if (!files) return keep_what_stayed(record, writes, files.error());
    // A record that still names an earlier run's values could take a value the user
    // sets to one of them later for ours. Should this write fail, the record stays as it
    // is: it names this run's values all the same.
    if (const Record done = landed(record); done != record) (void)write_change_record(ctx_.data_dir, done);
    return {};
  }

  // The file writes failed and were undone as far as they could be. A file that may
  // still hold this run's values, or that holds an earlier run's, stays named by a
  // record, so the tool shows as connected and a restore can take our values out.
  Expected<void, FileError> keep_what_stayed(const Record& written, const std::vector<PlannedWrite>& writes,
                                             const PlannedWritesFailure& failure) {
    const auto& in_place = failure.in_place;
    const bool stayed = std::find(in_place.begin(), in_place.end(), true) != in_place.end();
    if (!stayed && old_) {
      if (auto back = write_change_record(ctx_.data_dir, *old_); !back) return Unexpected(back.error());
      return Unexpected(failure.error);
    }
    Record kept{written.tool, stayed || !moved_ ? written.model : moved_->model, {}};
    bool ours_anywhere = stayed;
    for (std::size_t i = 0; i < written.files.size(); ++i) {
      if (in_place[i]) {
        kept.files.push_back(written.files[i]);
      } else if (previous_[i]) {
        kept.files.push_back(*previous_[i]);
        ours_anywhere = true;
      } else {
        kept.files.push_back(unwritten(written.files[i], writes[i].old));
      }
    }
    if (!ours_anywhere) {
      delete_backups(ctx_.data_dir, written);
      return Unexpected(failure.error);
    }
    if (auto done = write_change_record(ctx_.data_dir, kept); !done) return Unexpected(done.error());
    return Unexpected(failure.error);
  }

  std::vector<FilePlan> plan() const {
    return plan_tool_config(ctx_.env, op_.tool, PlanInput{op_.model, op_.usable, op_.key, ctx_.base});
  }

  void log_file(std::string_view operation, const fs::path& file) const {
    log_event(*ctx_.logger, "INFO", "config_file",
              {{"operation", std::string(operation)}, {"tool", std::string(op_.tool)}, {"file", path_text(file)}});
  }

  // The entry of an earlier record that this file goes on from. A file that is not
  // there goes on from nothing: what was recorded of it left with it, and a file made
  // anew must never get back a piece of the one the user deleted. After a moved-file
  // restore, the file at the same place in the plan goes on from the moved entry when
  // it is that file (it holds what we wrote there, or values of ours): its folder moved
  // with it, and what its keys held before us is known only from that entry.
  const FileRecord* previous_file(const FilePlan& plan, std::size_t position, const Document& document,
                                  const std::optional<std::string>& current) const {
    if (!current) return nullptr;
    if (const FileRecord* same = find_file(old_, plan.path)) return same;
    if (!moved_ || position >= moved_->files.size()) return nullptr;
    const FileRecord& was = moved_->files[position];
    if (was.path == plan.path || was.format != plan.format) return nullptr;
    return sha256_hex(*current) == was.after || holds_our_values(document, was) ? &was : nullptr;
  }

  Expected<FileRecord, FileError> edit_file(const FilePlan& plan, std::size_t position,
                                            std::vector<PlannedWrite>& writes) {
    auto read = read_text_file(plan.path);
    if (!read) return Unexpected(read.error());
    const std::optional<std::string>& current = *read;
    // A link to nowhere (the file's, or a folder's of its path) reads as no file, but
    // writing would replace the user's link, or put a file where the folder comes back.
    if (!current && link_away(plan.path)) return Unexpected(FileError::io(path_text(plan.path)));
    // The plan built a list from what it read: anything else there now would be lost.
    if (plan.basis && plan.basis->bytes != current) return Unexpected(FileError::race(path_text(plan.path)));

    auto document = parse_document(plan.format, current);
    if (!document) return Unexpected(to_file_error(document.error(), plan.path));

    const FileRecord* old_file = previous_file(plan, position, *document, current);
    previous_.push_back(old_file);
    FileRecord file{plan.path, plan.format, false, std::nullopt, {}, {}};
    if (fs::path to = resolved_path(plan.path); to != plan.path) file.target = std::move(to);
    // Folders we made for this file stay ours, also when the file in them was deleted.
    const FileRecord* noted = find_file(old_, plan.path);
    file.created_folders = folders_made_for(plan.path, noted ? noted->created_folders : std::vector<fs::path>());
    for (const auto& edit : plan.edits) {
      file.fields.push_back(field_for_edit(*document, edit, find_field(old_file, edit.path)));
      if (!edit.value) {
        remove_at_path(*document, edit.path);
      } else if (auto set = set_at_path(*document, edit.path, *edit.value); !set) {
        return Unexpected(to_file_error(set.error(), plan.path));
      }
    }
    if (old_file)
      for (const auto& field : old_file->fields) {
        const bool edited = std::any_of(plan.edits.begin(), plan.edits.end(),
                                        [&](const ConfigEdit& e) { return e.path == field.path; });
        if (!edited) file.fields.push_back(field);
      }

    // The text is taken from the document and lent to the check's parse: a large file is
    // not copied for either.
    std::string text = render_document(std::move(*document));
    auto took = check_parsed(plan.format, text, [&](const Document& reparsed) { return edits_took(reparsed, plan.edits); });
    if (!took) return Unexpected(to_file_error(took.error(), plan.path));
    if (!*took) return Unexpected(FileError::io(path_text(plan.path)));

    if (old_file) {
      file.existed = old_file->existed;
      // What we last wrote, or what a run before wrote when the last one stopped ahead
      // of its write: until this write lands, the file holds those bytes.
      const std::string read_print = current ? sha256_hex(*current) : std::string();
      if (current && (read_print == old_file->after || read_print == old_file->earlier_after ||
                      untouched_since_backup(*old_file, *current))) {
        file.backup = old_file->backup;
        file.after = sha256_hex(text);
        if (file.after != read_print) file.earlier_after = read_print;
      }  // else: someone changed the file since our last write; no later content may match
    } else {
      file.existed = current.has_value();
      file.after = sha256_hex(text);
      if (current) {
        auto backup = make_backup(ctx_.data_dir, op_.tool, position, *current);
        if (!backup) return Unexpected(backup.error());
        file.backup = std::move(*backup);
      }
    }
    // What was read goes with the write, to compare the file with before it is replaced.
    writes.push_back(PlannedWrite{plan.path, std::move(*read), std::move(text)});
    return file;
  }

  // A run that stopped before its write of the file left it as it was before our first
  // change: what its backup holds. That backup still serves.
  bool untouched_since_backup(const FileRecord& old_file, const std::string& current) const {
    if (!old_file.backup) return false;
    auto backup = read_backup(ctx_.data_dir, op_.tool, *old_file.backup);
    return backup && *backup && **backup == current;
  }

  const EngineContext& ctx_;
  const ToolOperation& op_;
  std::optional<Record> old_;
  std::optional<Record> moved_;  // the record whose files moved, restored at the start
  std::vector<const FileRecord*> previous_;  // per planned file: the entry it went on from
};

}  // namespace

std::vector<KeyPath> key_prefixes(const Document& document, const KeyPath& path) {
  std::vector<KeyPath> prefixes;
  for (std::size_t n = 1; n < path.size(); ++n) {
    KeyPath prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n));
    if (!has_at_path(document, prefix)) prefixes.push_back(std::move(prefix));
  }
  return prefixes;
}

Expected<void, Problem> run_tool_operation(const EngineContext& ctx, const ToolOperation& op) {
  auto result = Run(ctx, op).go();
  const LogFields fields = {{"tool", std::string(op.tool)}, {"model", op.model}};
  if (result) {
    log_outcome(*ctx.logger, op.operation, fields, std::nullopt);
    return {};
  }
  const Problem problem = file_problem(ctx.env.home, result.error());
  log_outcome(*ctx.logger, op.operation, fields, problem);
  return Unexpected(problem);
}

}  // namespace vc
