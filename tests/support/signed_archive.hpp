// Update archives as a release makes them: a folder packed with tar, signed with the real
// minisign tool under a key pair made for the test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vc::test {

struct MinisignKeys {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;
  std::string pubkey;  // Base64 of the public-key file, as the configuration holds it
};

// A new key pair without a password (minisign -G -W) in `dir`.
MinisignKeys make_minisign_keys(const std::filesystem::path& dir);

// The install manifest a release writes at the top of its folder: the relative path of
// every regular file below `top`, sorted, itself included, one a line.
void write_install_manifest(const std::filesystem::path& top);

// tar -czf `out` -C `parent` `top`: one top-level folder. `extra` goes before -czf
// (-P, --transform=... for archives a release would never hold).
void make_tar_gz(const std::filesystem::path& parent, const std::string& top, const std::filesystem::path& out,
                 const std::vector<std::string>& extra = {});

// One entry of an archive written straight into memory, for archives no folder on disk
// could give cheaply (tens of thousands of folders): a folder or a regular file.
struct ArchiveEntry {
  std::string path;
  std::string bytes;
  unsigned mode = 0644;
  bool folder = false;
};

// A gzip-compressed tar (GNU format, so names may be long) of the entries, in order.
std::string tar_gz_of(const std::vector<ArchiveEntry>& entries);

// The trusted comment a release writes: timestamp, file name and version, tab-separated.
std::string release_comment(const std::string& file_name, const std::string& version);

// Signs with minisign (the prehashed form, or the legacy one) and answers the Base64 of
// the .minisig file, as the feed carries it.
std::string sign_archive(const MinisignKeys& keys, const std::filesystem::path& file, const std::string& trusted_comment,
                         bool legacy = false);

}  // namespace vc::test
