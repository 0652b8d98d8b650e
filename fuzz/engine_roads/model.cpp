/*
 * Keeps one view per real file in model.views, found by a linear search on its path. A view is
 * made on first request from the last scan, so model.scan has to match the disk by then. When a
 * folder moves, the paths of views and of the three path sets are rewritten together.
 */
#include "engine_roads/model.hpp"

#include "engine_roads/file_values.hpp"

namespace vc::roads {

namespace fs = std::filesystem;

namespace {

fs::path moved(const fs::path& path, const fs::path& from, const fs::path& to) {
  if (!path_under(path, from)) return path;
  // Handled apart because the relative path would be ".", and `to / "."` is a different path from
  // `to`. With from /h/a and to /h/b, /h/a/x becomes /h/b/x.
  if (path == from) return to;
  return to / path.lexically_relative(from);
}

}  // namespace

std::optional<std::string> scanned_bytes(const Scan& scan, const fs::path& path) {
  auto it = scan.find(path);
  if (it == scan.end() || it->second.kind != EntryKind::file) return std::nullopt;
  return it->second.content;
}

// Starts the expectations afresh: `exact` is set even when there is no file, and marks stay only
// if their text is still in the bytes. The flags dirty, linked and away are left as they were.
void view_from_bytes(FileView& view, const std::optional<std::string>& bytes) {
  view.value = read_value_or_none(view.format, bytes);
  if (bytes && !view.value) view.value = Json::object();  // unreadable: nothing of the user's to compare
  view.exact = bytes;
  view.open.clear();
  view.loose.clear();
  view.unordered.clear();
  view.follow_ours.clear();
  view.kept.clear();
  std::erase_if(view.marks, [&](const Mark& m) { return !bytes || bytes->find(m.text) == std::string::npos; });
}

FileView* find_view(Model& model, const fs::path& real) {
  for (auto& v : model.views)
    if (v.real == real) return &v;
  return nullptr;
}

FileView& view_at(Model& model, const fs::path& real, std::size_t tool, std::size_t file, ConfigFormat format) {
  // A view already there wins; tool, file and format are then ignored.
  if (FileView* v = find_view(model, real)) return *v;
  FileView view;
  view.real = real;
  view.tool = tool;
  view.file = file;
  view.format = format;
  view_from_bytes(view, scanned_bytes(model.scan, real));
  model.views.push_back(std::move(view));
  return model.views.back();
}

// References to views must not be held across this call, since erasing from the deque may shift
// them.
void move_paths(Model& model, const fs::path& from, const fs::path& to) {
  // Nothing was at `to` before the move: views there stood for files that did not exist.
  std::erase_if(model.views, [&](const FileView& v) { return path_under(v.real, to); });
  // Must follow the erase: views already renamed would lie under `to` and be dropped with the
  // rest.
  for (auto& v : model.views) v.real = moved(v.real, from, to);
  for (auto* set : {&model.app_made, &model.app_folders, &model.lookalikes}) {
    std::set<fs::path> next;
    for (const auto& p : *set) next.insert(moved(p, from, to));
    *set = std::move(next);
  }
}

// A folder counts as under itself, and /h/ab is not under /h/a. Pass `folder` without a trailing
// slash, which would add an empty last component that /h/a/x does not match.
bool path_under(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return true;
}

std::string home_text(const Model& model, const fs::path& path) {
  if (path_under(path, model.home)) return "~/" + path.lexically_relative(model.home).string();
  return path.string();
}

}  // namespace vc::roads
