#include "support/signed_archive.hpp"

#include <algorithm>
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
