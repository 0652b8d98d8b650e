// The desktop shell's self-updater: a JSON feed over HTTPS, a .tar.gz of the installed
// folder with a detached minisign signature whose trusted comment names the version,
// install beside the installed folder and swap by rename. Restarting is the shell's.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/expected.hpp"
#include "platform/http/http_client.hpp"

namespace vc {

// The feed holds a few hundred bytes; the archive is the installed folder, tens of MB.
inline constexpr std::uint64_t UPDATER_FEED_MAX_BYTES = 1u << 20;
inline constexpr std::uint64_t UPDATER_ARCHIVE_MAX_BYTES = 1ull << 30;

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // feed URLs, tried in order
  std::string pubkey;                  // Base64 of the minisign public-key file
  std::string current_version;         // a semantic version
  std::filesystem::path executable;    // empty: the running executable
};

// The updater's HTTP client settings; the read time-out ends a transfer when no byte
// arrives for that long.
struct UpdaterClientSettings {
  HttpClientSettings http;
  std::optional<std::chrono::seconds> read_timeout;
};

enum class UpdaterErrorKind { http, signature, other };

struct UpdaterError {
  UpdaterErrorKind kind = UpdaterErrorKind::other;
  std::optional<HttpErrorKind> http;  // the HTTP client's own failure, among the causes
  std::string message;                // for developers
};

// What the feed offers.
struct Update {
  std::string version;       // as the feed writes it
  std::string download_url;
  std::string signature;     // Base64 of the .minisig file
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
};

// Each received chunk: its length, and the length the server announced, if any.
using ChunkCallback = std::function<void(std::size_t, std::optional<std::uint64_t>)>;

class Updater {
 public:
  // Fails when there is no feed URL, a feed URL is not https, the running version is no
  // semantic version, or the client settings cannot be honoured.
  static Expected<Updater, UpdaterError> build(UpdaterConfig config, UpdaterClientSettings client);

  // The feed's offer: an update only when its version is newer than the running one
  // (no downgrades). A 204 answer offers nothing. `limit` bounds the whole request.
  Expected<std::optional<Update>, UpdaterError> check(std::chrono::milliseconds limit) const;

  // The archive, whole and verified against the configured key, with the version the
  // feed named in the signature's trusted comment. The signature and key are checked
  // before the first byte is fetched.
  Expected<std::string, UpdaterError> download(const Update& update, const ChunkCallback& on_chunk) const;

  // Whether the installed folder may be replaced (inspect_installed_folder), asked
  // before the download so that a refusal costs no transfer and leaves nothing behind.
  Expected<void, UpdaterError> check_installable() const;

  // Replaces the installed folder with the archive's contents. The folders made beside
  // it are noted in `notes_file` (in the application's data folder) before they are.
  Expected<void, UpdaterError> install(std::string_view archive, const std::filesystem::path& notes_file) const;

  const UpdaterConfig& config() const { return config_; }

 private:
  Updater(UpdaterConfig config, UpdaterClientSettings client, std::shared_ptr<const HttpClient> http)
      : config_(std::move(config)), client_(std::move(client)), http_(std::move(http)) {}
  std::filesystem::path executable() const;

  UpdaterConfig config_;
  UpdaterClientSettings client_;
  std::shared_ptr<const HttpClient> http_;
};

}  // namespace vc
