/*
 * Lays out a fresh home for one input and a model that matches it. The root folder is chosen once
 * per process and carries the process id in its name, so parallel runs keep apart and leftovers of
 * ended processes can be recognised. Set-up empties the home, resets the model, writes the user's
 * files, scans the result and starts the application last, so that it meets a finished home.
 */
#include "engine_roads/world_setup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "core/brand/brand.hpp"
#include "engine_roads/app_steps.hpp"
#include "engine_roads/fs_steps.hpp"
#include "engine_roads/service.hpp"
#include "engine_roads/user_files.hpp"

namespace vc::roads {

namespace fs = std::filesystem;

namespace {

void write_file_at(const fs::path& path, const std::string& bytes, mode_t mode = 0644) {
  fs::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return;
  (void)!::write(fd, bytes.data(), bytes.size());
  ::close(fd);
}

// A folder the user made read-only, or a FIFO, must not stop the clean-up.
void empty_out(const fs::path& folder) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(folder, ec);
}

// Spreads one byte over the style, with some bits used twice: bit 8 sets both trailing commas and
// the env export, bit 64 both the env quotes and the low bit of the TOML nesting. For 77
// (64+8+4+1) the indent is 4, comments, trailing commas, export and quotes are on, CRLF and BOM
// are off, and the nesting is 1.
Style style_of(std::uint8_t b) {
  Style s;
  static const int indents[] = {2, 4, 0, 2};
  s.indent = indents[b & 3];
  s.comments = (b & 4) != 0;
  s.trailing_commas = (b & 8) != 0;
  s.crlf = (b & 16) != 0;
  s.bom = (b & 32) != 0;
  s.toml_nesting = (b >> 6) % 3;
  s.env_export = (b & 8) != 0;
  s.env_quotes = (b & 64) != 0;
  return s;
}

}  // namespace

namespace {

constexpr std::string_view kRootPrefix = "vc-engine-roads-";

// The homes of processes that are gone: one that stopped on a finding keeps its home
// for a look, until the next run clears it.
void clear_stale_roots(const fs::path& base) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(kRootPrefix)) continue;
    const std::string pid = name.substr(kRootPrefix.size());
    // Only a name with nothing but digits after the prefix is taken as ours; this also keeps
    // std::stoi from throwing on other text.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means it is
    // gone; a refusal for lack of rights means it lives, and its home stays.
    if (::kill(std::stoi(pid), 0) != 0 && errno == ESRCH) empty_out(e.path());
  }
}

}  // namespace

const fs::path& simulation_root() {
  static const fs::path root = [] {
    const std::string name = std::string(kRootPrefix) + std::to_string(::getpid());
    std::error_code ec;
    fs::path r;
    // A tmpfs where there is one: every input writes a whole home.
    for (const fs::path& base : {fs::path("/dev/shm"), fs::temp_directory_path(ec)}) {
      if (base.empty() || !fs::is_directory(base, ec)) continue;
      clear_stale_roots(base);
      // create_directories returns false for a folder that is already there, hence the second
      // test.
      if (fs::create_directories(base / name, ec) || fs::is_directory(base / name, ec)) {
        r = base / name;
        break;
      }
    }
    if (r.empty()) {
      std::fprintf(stderr, "engine_roads: no folder for the simulation's home\n");
      std::abort();
    }
    std::atexit([] { empty_out(simulation_root()); });
    return r;
  }();
  return root;
}

void set_up_world(Model& model, const World& world) {
  const fs::path home = simulation_root() / "home";
  empty_out(home);
  fs::create_directories(home);
  // The reset comes before the paths and the key are filled in, so nothing of the previous input's
  // model carries over.
  model = Model{};
  model.home = home;
  model.data_dir = home / "Library/Application Support" / brand().display_name;
  model.logs_dir = model.data_dir / "logs";
  model.service_mask = world.models;
  if (world.key_stored) {
    model.stored_key = std::string(kKeys[0]);
    model.keys_ever.push_back(std::string(kKeys[0]));
  }

  write_file_at(thesis_path(model), "My thesis, chapter one.\n");
  write_file_at(home / "Documents" / "notes.md", "# notes\n");
  const Style style = style_of(world.style);
  std::vector<std::pair<fs::path, std::vector<Mark>>> marked;
  for (std::size_t t = 0; t < kToolCount; ++t) {
    // One bit per tool: an existing value of 5 lays out files for tools 0 and 2.
    if (!(world.existing & (1u << t))) continue;
    auto files = tool_files(home, model.overrides, t);
    if (t == 2 && world.opencode_jsonc) files[0].path = files[0].path.parent_path() / "opencode.jsonc";
    for (std::size_t f = 0; f < files.size(); ++f) {
      const auto value = first_value(t, f, world.variant);
      if (!value) continue;
      auto written = write_file(files[f].format, *value, style, plainly_users, model.next_mark);
      write_file_at(files[f].path, written.text);
      marked.emplace_back(files[f].path, std::move(written.marks));
    }
    if (t == 3) {
      // This file's marks are thrown away and its counter is a local one, so no comment in it is
      // expected later.
      int unused = 0;
      const fs::path other = files[1].path.parent_path() / (std::string(kOtherGatewayId) + ".json");
      write_file_at(other, write_file(ConfigFormat::json, other_gateway_value(), style, plainly_users, unused).text);
    }
  }
  // The scan has to follow the last write, or it would miss files that belong to the starting
  // state.
  model.scan = scan_home(home);
  // Each written path is traced back to its tool and file position, under which the model keeps
  // the view that receives the marks.
  for (auto& [path, marks] : marked) {
    for (std::size_t t = 0; t < kToolCount; ++t) {
      const auto files = tool_files(home, model.overrides, t);
      for (std::size_t f = 0; f < files.size(); ++f)
        if (files[f].path == path) view_at(model, path, t, f, files[f].format).marks = std::move(marks);
    }
  }
  start_app(model);
}

}  // namespace vc::roads
