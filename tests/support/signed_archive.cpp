#include "support/signed_archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <stdexcept>
#include <ctime>

#include "platform/crypto/crypto.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"

namespace vc::test {

MinisignKeys make_minisign_keys(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  MinisignKeys keys{dir / "minisign.pub", dir / "minisign.key", ""};
  must_run_tool({"minisign", "-G", "-W", "-f", "-p", keys.public_file, "-s", keys.secret_file});
  keys.pubkey = base64_encode(read_file(keys.public_file));
  return keys;
}

void write_install_manifest(const std::filesystem::path& top) {
  namespace fs = std::filesystem;
  std::vector<std::string> files = {".vellumcrest-install"};
  for (const auto& e : fs::recursive_directory_iterator(top))
    if (fs::is_regular_file(e.symlink_status()) && e.path().filename() != ".vellumcrest-install")
      files.push_back(fs::relative(e.path(), top).string());
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& f : files) text += f + "\n";
  write_file(top / ".vellumcrest-install", text);
}

void make_tar_gz(const std::filesystem::path& parent, const std::string& top, const std::filesystem::path& out,
                 const std::vector<std::string>& extra) {
  std::vector<std::string> argv = {"tar"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.insert(argv.end(), {"-czf", out, "-C", parent, top});
  must_run_tool(argv);
}

std::string tar_gz_of(const std::vector<ArchiveEntry>& entries) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_gnutar(a);
  archive_write_add_filter_gzip(a);
  auto append = [](archive*, void* to, const void* buf, size_t n) -> la_ssize_t {
    static_cast<std::string*>(to)->append(static_cast<const char*>(buf), n);
    return static_cast<la_ssize_t>(n);
  };
  bool ok = archive_write_open2(a, &out, nullptr, append, nullptr, nullptr) == ARCHIVE_OK;
  for (const auto& e : entries) {
    if (!ok) break;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_filetype(entry, e.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, e.mode);
    archive_entry_set_size(entry, e.folder ? 0 : static_cast<la_int64_t>(e.bytes.size()));
    ok = archive_write_header(a, entry) == ARCHIVE_OK &&
         (e.folder || archive_write_data(a, e.bytes.data(), e.bytes.size()) == static_cast<la_ssize_t>(e.bytes.size()));
    archive_entry_free(entry);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  if (!ok) throw std::runtime_error("tar_gz_of: libarchive failed");
  return out;
}

std::string release_comment(const std::string& file_name, const std::string& version) {
  return "timestamp:" + std::to_string(std::time(nullptr)) + "\tfile:" + file_name + "\tversion:" + version;
}

std::string sign_archive(const MinisignKeys& keys, const std::filesystem::path& file, const std::string& trusted_comment,
                         bool legacy) {
  const std::filesystem::path sig = file.string() + ".minisig";
  std::vector<std::string> argv = {"minisign", "-S", "-s", keys.secret_file, "-m", file, "-x", sig, "-t", trusted_comment};
  if (legacy) argv.insert(argv.begin() + 2, "-l");
  must_run_tool(argv);
  return base64_encode(read_file(sig));
}

}  // namespace vc::test
