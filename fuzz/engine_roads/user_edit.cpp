#include "engine_roads/user_edit.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_roads/file_values.hpp"
#include "engine_roads/resolve.hpp"

namespace vc::roads {

namespace fs = std::filesystem;

namespace {

// The editor saves in place: the same file, its mode and its other names kept.
bool save_in_place(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == bytes.size();
}

}  // namespace

std::optional<Opened> open_file(Model& model, std::size_t tool, std::size_t file) {
  const auto files = tool_files(model.home, model.overrides, tool);
  file %= files.size();
  Opened o{tool, file, files[file].format, resolve(files[file].path).real, {}, {}};
  auto bytes = scanned_bytes(model.scan, o.real);
  if (!bytes) return std::nullopt;
  struct stat st;
  // An editor cannot save a file without a write permission; the user leaves it be.
  if (::stat(o.real.c_str(), &st) != 0 || (st.st_mode & 0200) == 0) return std::nullopt;
  auto value = read_value(o.format, *bytes);
  if (!value) return std::nullopt;
  o.bytes = std::move(*bytes);
  o.value = std::move(*value);
  return o;
}

std::string changed(Model& model, const Opened& o, const std::string& bytes, const std::function<void(FileView&)>& on_view,
                    std::vector<Mark> marks, const std::string& what) {
  if (bytes == o.bytes || !save_in_place(o.real, bytes)) return {};
  FileView& view = view_at(model, o.real, o.tool, o.file, o.format);
  if (view.dirty) {
    on_view(view);
    view.exact.reset();
  } else {
    view_from_bytes(view, bytes);
  }
  for (auto& m : marks) view.marks.push_back(std::move(m));
  return home_text(model, o.real) + ": " + what;
}

// The indentation and line end the file has, for a rewrite that keeps its look.
Style look_of(const std::string& text) {
  Style style;
  style.crlf = text.find("\r\n") != std::string::npos;
  style.bom = text.starts_with("\xEF\xBB\xBF");
  const std::size_t nl = text.find('\n');
  if (nl != std::string::npos && nl + 1 < text.size() && text[nl + 1] == '\t') style.indent = 0;
  else if (nl != std::string::npos && text.compare(nl + 1, 4, "    ") == 0) style.indent = 4;
  return style;
}

}  // namespace vc::roads
