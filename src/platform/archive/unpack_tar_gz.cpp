#include "platform/archive/unpack_tar_gz.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <set>

#include "platform/archive/entry_path.hpp"

namespace vc {
namespace {

struct ReadHandle {
  archive* a = archive_read_new();
  ~ReadHandle() { archive_read_free(a); }
};

struct DiskHandle {
  archive* a = archive_write_disk_new();
  ~DiskHandle() { archive_write_free(a); }
};

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

Unexpected<std::string> failure(std::string what, const char* name = nullptr) {
  if (name) what += ": " + std::string(name);
  return Unexpected(std::move(what));
}

Unexpected<std::string> library_failure(archive* a, const char* step) {
  const char* text = archive_error_string(a);
  return Unexpected(std::string(step) + ": " + (text ? text : "failed"));
}

// Copies the entry's data, none of it past `end` (the size it was counted with). Answers
// where its data ended.
Expected<std::uint64_t, std::string> copy_data(archive* in, archive* out, std::uint64_t end) {
  std::uint64_t reached = 0;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(in, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return reached;
    if (r != ARCHIVE_OK) return library_failure(in, "read");
    if (offset < 0 || size > end || static_cast<std::uint64_t>(offset) > end - size)
      return failure("unpacks to more bytes than allowed");
    reached = std::max(reached, static_cast<std::uint64_t>(offset) + size);
    if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK) return library_failure(out, "write");
  }
}

}  // namespace

Expected<void, std::string> unpack_tar_gz(std::string_view archive_bytes, const std::filesystem::path& target,
                                          const UnpackLimits& limits) {
  std::error_code ec;
  // Links on the way to the target would count as writes through a link.
  const auto root = std::filesystem::canonical(target, ec);
  if (ec) return Unexpected("target: " + ec.message());

  ReadHandle in;
  DiskHandle disk;
  if (!in.a || !disk.a) return failure("out of memory");
  archive_read_support_filter_gzip(in.a);
  archive_read_support_format_tar(in.a);
  archive_write_disk_set_options(disk.a, ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                             ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_memory(in.a, archive_bytes.data(), archive_bytes.size()) != ARCHIVE_OK)
    return library_failure(in.a, "open");

  std::string top;
  std::set<std::string> seen;
  std::set<std::string> files;
  std::set<std::string> folders;  // made so far, named or implied
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;  // the sizes of the entries so far, within limits.max_bytes
  archive_entry* entry = nullptr;
  int r = ARCHIVE_OK;
  while ((r = archive_read_next_header(in.a, &entry)) == ARCHIVE_OK) {
    if (archive_filter_code(in.a, 0) != ARCHIVE_FILTER_GZIP) return failure("not gzip-compressed");
    if (++entries > limits.max_entries) return failure("more entries than allowed");
    // An entry's size is known from its header, before any of it is written; one without
    // may use what is left.
    const std::uint64_t left = limits.max_bytes - bytes;
    std::uint64_t size_end = left;
    if (archive_entry_size_is_set(entry)) {
      const auto size = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
      if (size > left) return failure("unpacks to more bytes than allowed");
      size_end = size;
    }
    const char* name = archive_entry_pathname(entry);
    const auto path = name ? split_entry_path(name) : std::nullopt;
    if (!path) return failure("entry outside the target", name);
    if (top.empty()) top = path->top;
    else if (path->top != top) return failure("more than one top-level folder", name);
    if (path->below.size() > limits.max_depth) return failure("nested deeper than allowed", name);
    // Every folder on the way is made too: a few entries of long paths must not make
    // more folders than the bound allows entries.
    std::string folder;
    for (std::size_t i = 0; i + 1 < path->below.size(); ++i) {
      if (!folder.empty()) folder += '/';
      folder += path->below[i];
      if (folders.insert(folder).second && ++entries > limits.max_entries)
        return failure("more entries than allowed, with the folders the paths imply", name);
    }

    const char* hardlink = archive_entry_hardlink(entry);
    const auto type = archive_entry_filetype(entry);
    if (path->below.empty()) {
      if (!hardlink && type == AE_IFDIR) continue;  // the target stands for it
      return failure("the top-level entry is not a folder", name);
    }
    const std::string relative = joined(path->below);
    if (!seen.insert(relative).second) return failure("repeated entry", name);

    auto perm = archive_entry_perm(entry) & 0755;
    if (hardlink) {
      // A link to a symbolic link would carry that link's target to another folder.
      const auto to = split_entry_path(hardlink);
      if (!to || to->top != top || !files.contains(joined(to->below)))
        return failure("hard link to no unpacked file", name);
      archive_entry_set_hardlink(entry, (root / joined(to->below)).c_str());
    } else if (type == AE_IFLNK) {
      const char* link = archive_entry_symlink(entry);
      if (!link || !link_target_inside(path->below, link)) return failure("link pointing outside", name);
    } else if (type == AE_IFREG) {
      files.insert(relative);
      perm |= 0600;
    } else if (type == AE_IFDIR) {
      folders.insert(relative);
      perm |= 0700;
    } else {
      return failure("unsupported entry type", name);
    }
    archive_entry_set_perm(entry, perm);
    archive_entry_set_pathname(entry, (root / relative).c_str());

    if (archive_write_header(disk.a, entry) != ARCHIVE_OK) return library_failure(disk.a, "write");
    std::uint64_t written = 0;
    if (archive_entry_size(entry) > 0 || !archive_entry_size_is_set(entry)) {
      auto copied = copy_data(in.a, disk.a, size_end);
      if (!copied) return Unexpected(copied.error());
      written = *copied;
    }
    bytes += archive_entry_size_is_set(entry) ? size_end : written;
    if (archive_write_finish_entry(disk.a) != ARCHIVE_OK) return library_failure(disk.a, "write");
  }
  if (r != ARCHIVE_EOF) return library_failure(in.a, "read");
  if (top.empty()) return failure("empty archive");
  if (archive_write_close(disk.a) != ARCHIVE_OK) return library_failure(disk.a, "write");
  return {};
}

}  // namespace vc
