#include "engine_roads/app_checks.hpp"

#include <algorithm>

#include "core/doc/json_equality.hpp"
#include "engine_roads/connected_values.hpp"
#include "engine_roads/file_values.hpp"
#include "engine_roads/lists.hpp"
#include "engine_roads/resolve.hpp"
#include "engine_roads/service.hpp"
#include "engine_roads/view_compare.hpp"

namespace vc::roads {

namespace fs = std::filesystem;

namespace {

// The same entry for its owner: a file's count of names changes when the application
// replaces another name of it (a hard link of the user's), which is no change of theirs.
bool same_entry(const Entry& a, const Entry& b) {
  return a.kind == b.kind && a.mode == b.mode && a.inode == b.inode && a.content == b.content;
}

// What the user expects the file to hold, as text to search.
std::string expected_text(const FileView* view) {
  if (!view) return {};
  std::string text = view->value ? view->value->dump() : std::string();
  if (view->exact && *view->exact) text += **view->exact;
  return text;
}

// Some key the application ever had, or the service's address, in the bytes, unless the
// user's own file has it too: a tool's folder the user moved away while a restore went
// by, and then back, is theirs with what it holds.
std::optional<std::string> ours_in(const Model& model, const std::string& bytes, const FileView* view = nullptr) {
  const std::string theirs = expected_text(view);
  for (const auto& key : model.keys_ever)
    if (bytes.find(key) != std::string::npos && theirs.find(key) == std::string::npos)
      return "the key " + key.substr(0, 14) + "…";
  if (bytes.find(kOrigin) != std::string::npos && theirs.find(kOrigin) == std::string::npos)
    return "the service's address";
  return std::nullopt;
}

class Checker {
 public:
  Checker(Model& model, const Step& step, std::size_t number, const Reach& reach, const Scan& before,
          const Scan& after, const AppResult& result)
      : model_(model), step_(step), number_(number), reach_(reach), before_(before), after_(after), result_(result) {}

  std::optional<Finding> run() {
    if (auto f = outside()) return f;
    if (auto f = key_in_log()) return f;
    learn_writes();
    if (result_.stopped) {
      stopped();
      return std::nullopt;
    }
    if (auto f = temporaries_left()) return f;
    return replies();
  }

 private:
  // A finding about one tool carries that tool's roads; one about the step (`tool`
  // empty) those of every tool it touched.
  Finding finding(std::string check, std::optional<std::size_t> tool, const fs::path& file, std::string detail,
                  const std::set<std::string>& tags = {}) const {
    Finding f{std::move(check), number_, tool ? std::string(kTools[*tool]) : all_tools(),
              file.empty() ? "-" : home_text(model_, file), {}, std::move(detail)};
    for (auto t : reach_.tools)
      if (!tool || t == *tool) f.tags.insert(reach_.roads[t].begin(), reach_.roads[t].end());
    f.tags.insert(tags.begin(), tags.end());
    return f;
  }

  // The roads a file went through that a finding in it may lie on.
  static std::set<std::string> roads_of(const FileView& view) {
    std::set<std::string> tags;
    if (!view.loose.empty()) tags.insert("edited-ours");
    if (!view.follow_ours.empty()) tags.insert("follow-ours");
    return tags;
  }

  // Where the tool finds its file now, or where a link of the user's led when the
  // application wrote it (a link may lead elsewhere now, or nowhere).
  bool in_reach(const FileView& view) const { return listed(reach_.current, view.real) || view.linked; }

  // The tool whose file lies at the path, if any.
  std::optional<std::size_t> owner(const fs::path& path) const {
    if (const FileView* v = find_view(model_, path)) return v->tool;
    return std::nullopt;
  }

  std::string all_tools() const {
    std::string t;
    for (auto i : reach_.tools) t += (t.empty() ? "" : ",") + std::string(kTools[i]);
    return t;
  }

  // Nothing outside the tools' files, the data folder and the folders a connect makes
  // is created, changed or deleted.
  std::optional<Finding> outside() {
    std::set<fs::path> paths;
    for (const auto& [p, e] : before_) paths.insert(p);
    for (const auto& [p, e] : after_) paths.insert(p);
    for (const auto& path : paths) {
      const Entry* was = find_entry(before_, path);
      const Entry* now = find_entry(after_, path);
      if (was && now && same_entry(*was, *now)) continue;
      // The data folder, and the folders above it that the application makes for it.
      if (path_under(path, model_.data_dir) || (!was && now->kind == EntryKind::folder && path_under(model_.data_dir, path)))
        continue;
      if (listed(reach_.targets, path) && file_or_nothing(was) && file_or_nothing(now)) continue;
      const std::string name = path.filename().string();
      if (temporary_name(name) && listed(reach_.temp_folders, path.parent_path()) && file_or_nothing(now) &&
          (!was || model_.app_made.contains(path)))
        continue;
      if (!was && now && now->kind == EntryKind::folder && listed(reach_.new_folders, path)) continue;
      // A folder a connect made may go again once it is empty.
      if (was && !now && was->kind == EntryKind::folder && model_.app_folders.contains(path)) continue;
      std::set<std::string> tags;
      if (model_.lookalikes.contains(path)) tags.insert("lookalike");
      std::string what = !was ? std::string("made a ") + entry_kind_word(now->kind)
                         : !now ? std::string("deleted the user's ") + entry_kind_word(was->kind)
                         : was->kind != now->kind ? std::string("replaced the user's ") + entry_kind_word(was->kind)
                         : was->content != now->content ? std::string("changed the user's ") + entry_kind_word(was->kind)
                                                        : std::string("changed the mode or identity of the user's ") +
                                                              entry_kind_word(was->kind);
      return finding("outside", std::nullopt, path, result_.text + " " + what + " outside what it may touch", tags);
    }
    return std::nullopt;
  }

  std::optional<Finding> key_in_log() {
    for (const auto& [path, e] : after_) {
      if (e.kind != EntryKind::file || !path_under(path, model_.logs_dir)) continue;
      for (const auto& key : model_.keys_ever)
        if (e.content.find(key) != std::string::npos) return finding("key-in-log", std::nullopt, path, "the log holds a key");
    }
    return std::nullopt;
  }

  // A step that ran to its end leaves no temporary file of its own.
  std::optional<Finding> temporaries_left() {
    for (const auto& [path, e] : after_)
      if (temporary_name(path.filename().string()) && !find_entry(before_, path))
        return finding("temp-left", std::nullopt, path, result_.text + " left a temporary file");
    return std::nullopt;
  }

  // Files the step wrote are the application's until their tool's next restore.
  void learn_writes() {
    for (auto& view : model_.views) {
      if (!listed(reach_.tools, view.tool) || !listed(reach_.targets, view.real)) continue;
      const Entry* was = find_entry(before_, view.real);
      const Entry* now = find_entry(after_, view.real);
      const bool changed = (was == nullptr) != (now == nullptr) || (was && now && !(*was == *now));
      if (!changed) continue;
      view.dirty = true;
      // What the user changed before this write is what the application now goes on
      // from: it is no longer a change to report, and a follow key's earlier value is
      // the one the record keeps, so what the user set there is open.
      for (const auto& k : view.kept)
        if (!k.path.empty() && std::holds_alternative<std::string>(k.path.back()) &&
            is_follow_name(std::get<std::string>(k.path.back())))
          add_once(view.open, k.path);
      view.kept.clear();
    }
    for (const auto& [path, e] : after_) {
      if (find_entry(before_, path)) continue;
      if (temporary_name(path.filename().string())) model_.app_made.insert(path);
      if (e.kind == EntryKind::folder && !path_under(path, model_.data_dir)) model_.app_folders.insert(path);
    }
    std::erase_if(model_.app_made, [&](const fs::path& p) { return !find_entry(after_, p); });
    std::erase_if(model_.app_folders, [&](const fs::path& p) { return !find_entry(after_, p); });
    if (connects(step_.op))
      for (auto t : reach_.tools)
        for (const auto& f : tool_files(model_.home, model_.overrides, t)) add_once(model_.tools[t].written_paths, f.path);
  }

  static bool is_follow_name(const std::string& s) {
    return s == "model" || s == "entries" || s == "default_model" || s == "inferenceModels" || s == "inferenceGatewayApiKey";
  }

  void stopped() {
    for (auto t : reach_.tools) model_.tools[t].roads.insert("crash");
    for (auto t : reach_.tools) {
      auto& c = model_.tools[t].connected;
      if (c == Connected::no && !connects(step_.op)) continue;
      if (step_.op == Op::save_key || step_.op == Op::retry_key) continue;
      c = Connected::unsure;
    }
    // A restore that stopped may have finished a tool's restore first, record and all:
    // the changes of the user's it kept were in the reply that never came, and no later
    // reply can name them.
    if (step_.op == Op::restore || step_.op == Op::restore_all || step_.op == Op::remove_key)
      for (auto& view : model_.views)
        if (listed(reach_.tools, view.tool)) view.kept.clear();
  }

  std::optional<Finding> replies() {
    const auto& outcome = result_.outcome;
    switch (step_.op) {
      case Op::connect:
      case Op::update_models: {
        auto& c = model_.tools[step_.tool].connected;
        if (!outcome) {
          // Connected or not, either may be: a failed connect may have put the files of
          // an earlier one back first (their folder moved, or a link re-pointed since).
          c = Connected::unsure;
          return std::nullopt;
        }
        c = Connected::yes;
        if (!model_.stored_key) return finding("connect-took", step_.tool, {}, result_.text + " answered done without a key");
        return took(step_.tool, *model_.stored_key, result_.model);
      }
      case Op::restore:
        if (!outcome) return std::nullopt;
        return restored({step_.tool}, *outcome);
      case Op::restore_all: return summary(*outcome, false);
      case Op::remove_key:
        if (!outcome) {
          for (auto t : reach_.tools)
            if (model_.tools[t].connected == Connected::yes) model_.tools[t].connected = Connected::unsure;
          return std::nullopt;
        }
        return summary(*outcome, true);
      case Op::save_key:
      case Op::retry_key: {
        if (!outcome || !model_.stored_key) return std::nullopt;
        for (auto t : reach_.tools) {
          if (model_.tools[t].connected != Connected::yes) continue;
          const bool failed = std::any_of(outcome->begin(), outcome->end(),
                                          [&](const Json& f) { return f.value("tool", "") == kTools[t]; });
          if (failed) continue;
          if (auto f = took(t, *model_.stored_key, std::nullopt)) {
            f->check = "key-rewrite";
            return f;
          }
        }
        return std::nullopt;
      }
      default: return std::nullopt;
    }
  }

  std::optional<Finding> took(std::size_t tool, const std::string& key, const std::optional<std::string>& m) {
    std::vector<std::optional<Json>> values;
    fs::path first;
    for (const auto& f : tool_files(model_.home, model_.overrides, tool)) {
      const fs::path real = resolve(f.path).real;
      if (first.empty()) first = real;
      values.push_back(read_value_or_none(f.format, scanned_bytes(after_, real)));
    }
    if (auto lack = missing_ours(tool, values, key, m))
      return finding("connect-took", tool, first, result_.text + " answered done, but " + *lack);
    return std::nullopt;
  }

  std::optional<Finding> summary(const Json& reply, bool removal) {
    std::vector<std::size_t> done;
    for (auto t : reach_.tools) {
      const auto& failed = reply["failed"];
      const bool failed_here = std::any_of(failed.begin(), failed.end(), [&](const Json& f) { return f.value("tool", "") == kTools[t]; });
      if (!failed_here) done.push_back(t);
    }
    if (auto f = restored(done, reply["kept"])) return f;
    if (removal && reply["failed"].empty()) return removed();
    return std::nullopt;
  }

  // Every tool in `tools` answered as restored.
  std::optional<Finding> restored(const std::vector<std::size_t>& tools, const Json& kept) {
    for (auto t : tools)
      if (auto f = restored_tool(t, kept)) return f;
    for (auto t : tools) forget(t);
    return std::nullopt;
  }

  std::optional<Finding> restored_tool(std::size_t t, const Json& kept) {
    const std::string tool(kTools[t]);
    for (auto& view : model_.views) {
      if (view.tool != t || !view.dirty) continue;
      if (!in_reach(view)) continue;
      const auto bytes = scanned_bytes(after_, view.real);
      if (auto m = compare_view(view, bytes)) {
        std::string check = m->tags.contains("bytes") ? "restore-bytes" : m->tags.contains("comment") ? "restore-comment" : "restore-view";
        m->tags.erase("bytes");
        m->tags.erase("comment");
        return finding(check, t, view.real, result_.text + " answered done, but " + m->detail, m->tags);
      }
      if (bytes)
        if (auto what = ours_in(model_, *bytes, &view))
          return finding("key-left", t, view.real, result_.text + " answered done, but the file holds " + *what,
                         roads_of(view));
      if (auto f = kept_reported(view, bytes, kept)) return f;
    }
    const fs::path record = model_.data_dir / "records" / (tool + ".json");
    if (find_entry(after_, record)) return finding("outlive", t, record, result_.text + " answered done, but the record is still there");
    for (const auto& [path, e] : after_)
      if (path.parent_path() == model_.data_dir / "backups" && path.filename().string().starts_with(tool + "-"))
        return finding("outlive", t, path, result_.text + " answered done, but a backup is still there");
    return std::nullopt;
  }

  std::optional<Finding> kept_reported(const FileView& view, const std::optional<std::string>& bytes, const Json& kept) {
    const auto value = read_value_or_none(view.format, bytes);
    for (const auto& k : view.kept) {
      const Json* now = value ? find_value(*value, k.path) : nullptr;
      const bool still = now ? (k.now && json_equal(*now, *k.now)) : !k.now;
      const bool differs = k.now && k.before ? !json_equal(*k.now, *k.before) : k.now.has_value() != k.before.has_value();
      if (!still || !differs) continue;
      const std::string suffix = " → " + path_text(k.path);
      const bool said = std::any_of(kept.begin(), kept.end(), [&](const Json& t) {
        return t.is_string() && t.get<std::string>().ends_with(suffix);
      });
      if (!said)
        return finding("restore-kept", view.tool, view.real,
                       result_.text + " kept the user's " + path_text(k.path) + " without saying so");
    }
    return std::nullopt;
  }

  // After a key removal answered done: neither a key nor the service's address in any
  // file under the home, but the user's own copies and the log.
  std::optional<Finding> removed() {
    for (const auto& [path, e] : after_) {
      if (e.kind != EntryKind::file || path_under(path, model_.logs_dir)) continue;
      // A tool's file the user moved out of the tool's reach (no link left behind) is
      // theirs now, like any copy of theirs.
      const FileView* view = find_view(model_, path);
      if (view && !in_reach(*view)) view = nullptr;
      const bool ours = path_under(path, model_.data_dir) || model_.app_made.contains(path) || view;
      if (!ours) continue;
      if (auto what = ours_in(model_, e.content, view))
        return finding("key-left", owner(path), path, result_.text + " answered done, but the file holds " + *what,
                       view ? roads_of(*view) : std::set<std::string>{});
      if (path_under(path, model_.data_dir / "records") || path_under(path, model_.data_dir / "backups"))
        return finding("outlive", std::nullopt, path, result_.text + " answered done, but a record or backup is still there");
    }
    return std::nullopt;
  }

  void forget(std::size_t t) {
    for (auto& view : model_.views) {
      if (view.tool != t || !view.dirty) continue;
      view_from_bytes(view, scanned_bytes(after_, view.real));
      view.dirty = false;
      view.linked = false;
    }
    model_.tools[t] = ToolState{};
  }

  Model& model_;
  const Step& step_;
  std::size_t number_;
  const Reach& reach_;
  const Scan& before_;
  const Scan& after_;
  const AppResult& result_;
};

}  // namespace

// By its prefix alone: how the random part is drawn, or marked as the application's, is
// the writer's own affair; a file of that kind the user made is known as theirs.
bool temporary_name(const std::string& name) { return name.starts_with(".desktop-") && name.size() > 9; }

std::optional<Finding> check_app_step(Model& model, const Step& step, std::size_t number, const Reach& reach,
                                      const Scan& before, const AppResult& result) {
  Scan after = scan_home(model.home);
  auto finding = Checker(model, step, number, reach, before, after, result).run();
  model.scan = std::move(after);
  return finding;
}

}  // namespace vc::roads
