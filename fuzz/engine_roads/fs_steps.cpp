/*
 * Carries out a run's file system steps on real files: deletions, modes, links, moved folders,
 * copies and an edited record. run_fs_step sends the step to one function by its op; that function
 * looks at what is on disk, returns the empty text when the step does not fit, and otherwise acts
 * and describes what it did. When a file goes or moves, the model is told through file_gone or
 * move_paths, so that what it knows by path follows the disk. The step's picks are cut to range by
 * remainders and bit tests.
 */
#include "engine_roads/fs_steps.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_roads/app_steps.hpp"
#include "engine_roads/file_values.hpp"
#include "engine_roads/resolve.hpp"
#include "engine_roads/user_files.hpp"

namespace vc::roads {

namespace fs = std::filesystem;

namespace {

// lstat does not follow links, so a link whose target is gone still counts as an entry. The steps
// that rename or create need this to see that a name is taken.
bool entry_exists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

bool is_link(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool is_regular(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// O_EXCL makes the call fail if anything has the name already, even a dangling link. The mode is
// set again after the write because the umask may have taken bits from the one given to open.
bool write_new(const fs::path& p, const std::string& bytes, mode_t mode) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::fchmod(fd, mode);
  ::close(fd);
  return ok;
}

fs::path dotfiles(const Model& m) { return m.home / "dotfiles"; }
fs::path dotfiles_away_path(const Model& m) { return m.home / ".dotfiles-away"; }

// Any pick is brought into range: 7 among 3 files takes index 1. The tool must have at least one
// file, as a remainder by zero is undefined.
ToolFile file_of(const Model& m, std::size_t tool, std::size_t pick) {
  const auto files = tool_files(m.home, m.overrides, tool);
  return files[pick % files.size()];
}

// The user's file is gone from the tool's place: restore leaves that as it is.
void file_gone(Model& model, const fs::path& real) {
  if (FileView* v = find_view(model, real)) {
    v->value.reset();
    v->exact = std::optional<std::string>();
    v->marks.clear();
    v->kept.clear();
  }
}

// A link is removed by itself: the file behind it stays, so the model is not told that a file is
// gone. Otherwise the path is resolved first, as a folder above the file may be a link, and the
// model's view is looked up by the real path.
std::string remove_file(Model& model, const Step& s) {
  const ToolFile f = file_of(model, s.tool, s.a);
  if (is_link(f.path)) {
    fs::remove(f.path);
    return home_text(model, f.path) + ": the user removes the link";
  }
  const fs::path real = resolve(f.path).real;
  if (!is_regular(real)) return {};
  fs::remove(real);
  file_gone(model, real);
  return home_text(model, real) + ": the user deletes it";
}

// The file must go before the new thing comes, since mkdir and mkfifo both fail on a name that is
// taken.
std::string thing_in_place(Model& model, const Step& s) {
  const fs::path real = resolve(file_of(model, s.tool, s.a).path).real;
  if (!is_regular(real)) return {};
  fs::remove(real);
  file_gone(model, real);
  if (s.b & 1) {
    ::mkdir(real.c_str(), 0755);
    return home_text(model, real) + ": a folder takes its place";
  }
  ::mkfifo(real.c_str(), 0644);
  return home_text(model, real) + ": a FIFO takes its place";
}

std::string read_only(Model& model, const Step& s) {
  const fs::path real = resolve(file_of(model, s.tool, s.a).path).real;
  // The low bit picks the file or the folder that holds it; the next bit, below, picks the
  // direction.
  const fs::path target = (s.b & 1) ? real : real.parent_path();
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return {};
  const bool off = (s.b & 2) != 0;
  // Taking away clears all three write bits, giving back sets only the owner's: 0664 becomes 0444
  // and then 0644, not 0664 again.
  const mode_t mode = off ? (st.st_mode & 07555) : (st.st_mode | 0200);
  // st_mode also carries the file type, so only the permission bits are compared; if they are
  // equal there is nothing to change.
  if ((st.st_mode & 07777) == (mode & 07777)) return {};
  ::chmod(target.c_str(), mode & 07777);
  return home_text(model, target) + (off ? ": made read-only" : ": made writable again");
}

// Works as a toggle on the folder and its ".moved" name beside it. It acts only when exactly one
// of the two exists; with both or neither, a rename would overwrite something or have nothing to
// move.
std::string move_folder(Model& model, const Step& s) {
  const fs::path folder = tool_folder(model.home, model.overrides, s.tool);
  const fs::path moved = folder.parent_path() / (folder.filename().string() + ".moved");
  if (entry_exists(folder) && !entry_exists(moved)) {
    fs::rename(folder, moved);
    move_paths(model, folder, moved);
    return home_text(model, folder) + ": the user moves the tool's folder away";
  }
  if (!entry_exists(folder) && entry_exists(moved)) {
    fs::rename(moved, folder);
    move_paths(model, moved, folder);
    return home_text(model, folder) + ": the user moves the tool's folder back";
  }
  return {};
}

// Sets the tool's override if it has none and drops it otherwise, so a second run undoes the
// first. A tool without an override setting is left alone.
std::string relocate(Model& model, const Step& s) {
  std::optional<fs::path>* o = tool_override(model.overrides, s.tool);
  if (!o) return {};
  // Taken before the override changes, because tool_folder depends on the overrides; the same call
  // afterwards gives the new place.
  const fs::path folder = tool_folder(model.home, model.overrides, s.tool);
  std::string what;
  if (!*o) {
    // The override names the folder that holds the tool's folder for OpenCode.
    const fs::path base = model.home / "elsewhere" / std::string(kTools[s.tool]);
    *o = base;
    const fs::path to = tool_folder(model.home, model.overrides, s.tool);
    fs::create_directories(to.parent_path());
    // With no folder to move, or with the new place taken, the rename is left out; the override
    // changes all the same.
    if (entry_exists(folder) && !entry_exists(to)) {
      fs::rename(folder, to);
      move_paths(model, folder, to);
    }
    what = home_text(model, to) + ": the user moves the tool there and points the application at it";
  } else {
    o->reset();
    const fs::path to = tool_folder(model.home, model.overrides, s.tool);
    if (entry_exists(folder) && !entry_exists(to)) {
      fs::create_directories(to.parent_path());
      fs::rename(folder, to);
      move_paths(model, folder, to);
    }
    what = home_text(model, to) + ": the user moves the tool back and drops the override";
  }
  model.tools[s.tool].roads.insert("relocated");
  start_app(model);  // the environment is read at start
  return what;
}

// dotfiles/<tool>/<the path under the home>, and a link to it where it was.
std::string stow(Model& model, const Step& s) {
  // While the dotfiles folder is moved away, stowing would make a new one under the old name, and
  // dotfiles_away could then not bring the first one back.
  if (!entry_exists(dotfiles(model)) && entry_exists(dotfiles_away_path(model))) return {};
  const bool folder = (s.a & 1) != 0;
  // The low bit chooses the whole folder or one file, and the other bits pick the file: 5 stows
  // the folder, 6 stows the file with pick 3.
  const fs::path place = folder ? tool_folder(model.home, model.overrides, s.tool) : file_of(model, s.tool, s.a >> 1).path;
  const Resolved r = resolve(place);
  // A place already reached through a link is not stowed again, and a file must be a regular one.
  if (r.through_link || !entry_exists(place) || (!folder && !is_regular(place))) return {};
  const fs::path rel = place.lexically_relative(model.home);
  // A place outside the home has a relative path that begins with "..", which would lead out of
  // the tool's folder under dotfiles.
  if (rel.empty() || *rel.begin() == "..") return {};
  const fs::path stowed = dotfiles(model) / std::string(kTools[s.tool]) / rel;
  if (entry_exists(stowed)) return {};
  fs::create_directories(stowed.parent_path());
  fs::rename(place, stowed);
  // The link is relative to the folder it stands in: for ~/.x/f stowed as ~/dotfiles/T/.x/f it
  // reads ../dotfiles/T/.x/f. On Linux a directory link is an ordinary symbolic link, so the call
  // serves files too. The rename above has to come first to free the name.
  fs::create_directory_symlink(stowed.lexically_relative(place.parent_path()), place);
  move_paths(model, place, stowed);
  return home_text(model, place) + ": stowed, a link into " + home_text(model, stowed);
}

// The link of a stowed file now points at the user's other profile (a restow).
std::string repoint(Model& model, const Step& s) {
  const fs::path place = file_of(model, s.tool, s.a).path;
  if (!is_link(place)) return {};
  std::error_code ec;
  const fs::path target = fs::read_symlink(place, ec);
  // A relative target counts from the link's own folder; an absolute one replaces that folder in
  // the join. Normalising removes the ".." parts, so that the prefix tests below can work on plain
  // text.
  const fs::path real = (place.parent_path() / target).lexically_normal();
  const std::string pkg = std::string(kTools[s.tool]);
  const fs::path home_pkg = dotfiles(model) / pkg;
  const fs::path alt_pkg = dotfiles(model) / (pkg + "-alt");
  fs::path other;
  // The "/" at the end of each prefix keeps the two folders apart: without it, a path in T-alt
  // would also begin with T.
  if (real.string().starts_with(alt_pkg.string() + "/"))
    other = home_pkg / real.lexically_relative(alt_pkg);
  else if (real.string().starts_with(home_pkg.string() + "/"))
    other = alt_pkg / real.lexically_relative(home_pkg);
  else
    return {};
  if (!entry_exists(other)) {
    // The other profile: the user's own settings for this tool, as they first had them.
    const auto value = first_value(s.tool, s.a % tool_files(model.home, model.overrides, s.tool).size(), 0);
    // With the dotfiles moved away, create_directories would make the folder anew, so the step
    // does nothing.
    if (!value || !entry_exists(dotfiles(model))) return {};
    fs::create_directories(other.parent_path());
    // The predicate below refuses every key, so no mark is written and the counter stays at 0.
    int unused = 0;
    const ToolFile f = file_of(model, s.tool, s.a);
    write_new(other, write_file(f.format, *value, Style{}, [](const std::string&) { return false; }, unused).text, 0644);
  }
  // The old link has to go first, as create_symlink fails on a name in use. Both profiles stay
  // where they are, so no path in the model moves.
  fs::remove(place);
  fs::create_symlink(other.lexically_relative(place.parent_path()), place);
  return home_text(model, place) + ": the link now points at " + home_text(model, other);
}

// Also a toggle. Links into the folder are left in place, so they dangle until a later step brings
// it back.
std::string dotfiles_away(Model& model, const Step&) {
  if (entry_exists(dotfiles(model)) && !entry_exists(dotfiles_away_path(model))) {
    fs::rename(dotfiles(model), dotfiles_away_path(model));
    move_paths(model, dotfiles(model), dotfiles_away_path(model));
    return "~/dotfiles: moved away (unmounted)";
  }
  if (!entry_exists(dotfiles(model)) && entry_exists(dotfiles_away_path(model))) {
    fs::rename(dotfiles_away_path(model), dotfiles(model));
    move_paths(model, dotfiles_away_path(model), dotfiles(model));
    return "~/dotfiles: back in place";
  }
  return {};
}

// Gives the file a second name for the same inode. Writing in place then shows under both names,
// while renaming a new file over one name leaves the other with the old content. If the link
// cannot be made, the step counts as not done.
std::string hard_link(Model& model, const Step& s) {
  const fs::path real = resolve(file_of(model, s.tool, s.a).path).real;
  const fs::path other = model.home / "Documents" / (std::string(kTools[s.tool]) + "-" + real.filename().string() + ".link");
  if (!is_regular(real) || entry_exists(other)) return {};
  if (::link(real.c_str(), other.c_str()) != 0) return {};
  return home_text(model, other) + ": a hard link of " + home_text(model, real);
}

std::string lookalike(Model& model, const Step& s) {
  const fs::path real = resolve(file_of(model, s.tool, s.a).path).real;
  const fs::path folder = real.parent_path();
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  static const char* names[] = {"backup", "notes1", "Old123", "prev22"};
  // One number settles three things: the remainder by 4 picks the name, bit 4 the content and bit
  // 8 the mode. So 5 gives .desktop-notes1, a copy of the tool's file, mode 0600; if the scan has
  // no bytes for that file, the notes are written instead.
  const fs::path path = folder / (std::string(".desktop-") + names[s.b % 4]);
  if (entry_exists(path)) return {};
  // A copy of a private file comes out private, as this one does.
  const auto bytes = scanned_bytes(model.scan, real);
  const std::string content = (s.b & 4) && bytes ? *bytes : std::string("my own notes\n");
  const mode_t mode = (s.b & 8) ? 0644 : 0600;
  if (!write_new(path, content, mode)) return {};
  // Noted only once the file has been written, so the set names files this step really made.
  model.lookalikes.insert(path);
  return home_text(model, path) + ": the user's own file (mode " + (mode == 0600 ? "0600" : "0644") + ", " +
         ((s.b & 4) && bytes ? "a copy of " + home_text(model, real) : std::string("notes")) + "), named like a temporary";
}

// Done once at most while the copy stands, since an existing target ends the step. Links are
// copied as links instead of being followed. edit_record needs the "backups" folder of this copy
// for its second form.
std::string copy_data(Model& model, const Step&) {
  const fs::path to = model.home / "Documents" / "OldData";
  if (!entry_exists(model.data_dir) || entry_exists(to)) return {};
  fs::copy(model.data_dir, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  return home_text(model, to) + ": the user keeps a copy of the application's data folder";
}

// The record's backups, hand-edited: every "backup" member names `now`, or its own file
// name in the copy of the data folder.
std::string edit_record(Model& model, const Step& s) {
  const fs::path record = model.data_dir / "records" / (std::string(kTools[s.tool]) + ".json");
  auto bytes = scanned_bytes(model.scan, record);
  if (!bytes) return {};
  const bool to_copy = (s.a & 1) != 0;
  const fs::path copy_backups = model.home / "Documents" / "OldData" / "backups";
  if (to_copy && !entry_exists(copy_backups)) return {};
  std::string text = *bytes;
  bool edited = false;
  const std::string member = "\"backup\"";
  // The record is edited as text, not parsed and written again, so everything but the replaced
  // values keeps its bytes. After a change the search goes on just behind this member's start, in
  // the new text, so the shifted positions do no harm.
  for (std::size_t at = text.find(member); at != std::string::npos; at = text.find(member, at + 1)) {
    std::size_t v = at + member.size();
    while (v < text.size() && (text[v] == ' ' || text[v] == ':' || text[v] == '\n' || text[v] == '\r' || text[v] == '\t')) ++v;
    std::size_t end;
    std::string old_name;
    // The value is either null, with no old name, or a string, whose last path part is kept; a
    // value of another kind is passed over.
    if (text.compare(v, 4, "null") == 0) {
      end = v + 4;
    } else if (v < text.size() && text[v] == '"') {
      end = text.find('"', v + 1);
      if (end == std::string::npos) break;
      old_name = fs::path(text.substr(v + 1, end - v - 1)).filename().string();
      ++end;
    } else {
      continue;
    }
    fs::path now = thesis_path(model);
    if (to_copy) {
      // A null backup has no file name to look for in the copy, so it stays null here; the other
      // form names the document in its place.
      if (old_name.empty()) continue;
      now = copy_backups / old_name;
    }
    text = text.substr(0, v) + "\"" + now.string() + "\"" + text.substr(end);
    edited = true;
  }
  if (!edited) return {};
  // Without O_CREAT only an existing record is opened, and writing in place keeps its inode and
  // mode.
  const int fd = ::open(record.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return {};
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
  model.tools[s.tool].roads.insert("record-edited");
  return home_text(model, record) + (to_copy ? ": its backups now named in the copied data folder"
                                             : ": its backups now name the user's document");
}

}  // namespace

fs::path thesis_path(const Model& model) { return model.home / "Documents" / "thesis.txt"; }

std::string run_fs_step(Model& model, const Step& step) {
  switch (step.op) {
    case Op::remove_file: return remove_file(model, step);
    case Op::thing_in_place: return thing_in_place(model, step);
    case Op::read_only: return read_only(model, step);
    case Op::move_folder: return move_folder(model, step);
    case Op::relocate: return relocate(model, step);
    case Op::stow: return stow(model, step);
    case Op::repoint: return repoint(model, step);
    case Op::dotfiles_away: return dotfiles_away(model, step);
    case Op::hard_link: return hard_link(model, step);
    case Op::lookalike: return lookalike(model, step);
    case Op::copy_data: return copy_data(model, step);
    case Op::edit_record: return edit_record(model, step);
    default: return {};
  }
}

}  // namespace vc::roads
