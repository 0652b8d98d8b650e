/*
 * Finds, downloads, verifies and installs an update in separate steps that the caller runs in
 * turn. The object keeps just its configuration and HTTP client, so results travel through the
 * caller: the Update from check goes to download, and the archive that download returns goes to
 * install. The signature is checked in download, so install should be given only what download
 * returned.
 */
#include "platform/updater/updater.hpp"

#include "platform/base/huge_pages.hpp"
#include "platform/minisign/minisign.hpp"
#include "platform/semver/semver.hpp"
#include "platform/updater/feed.hpp"
#include "platform/updater/install_archive.hpp"
#include "platform/updater/update_version.hpp"
#include "platform/url/whatwg_url.hpp"

namespace vc {
namespace {

// The body of a failed answer is read only this far.
constexpr std::uint64_t kErrorBodyMaxBytes = 64 * 1024;

Unexpected<UpdaterError> other(std::string message) {
  return Unexpected(UpdaterError{UpdaterErrorKind::other, std::nullopt, std::move(message)});
}

Unexpected<UpdaterError> signature_failure(std::string message) {
  return Unexpected(UpdaterError{UpdaterErrorKind::signature, std::nullopt, std::move(message)});
}

// Kind http is for failures of the client itself; an answer with a bad status is reported as
// `other`, with no HTTP kind.
Unexpected<UpdaterError> http_failure(const HttpError& e) {
  return Unexpected(UpdaterError{UpdaterErrorKind::http, e.kind, e.message});
}

bool https_url(std::string_view url) {
  const auto parsed = parse_url_origin(url);
  return parsed && parsed->scheme == "https" && parsed->host;
}

}  // namespace

// check relies on two of these tests: it dereferences the parsed running version and, after its
// loop, the last error, which exists because there is at least one endpoint. The public key is not
// decoded until download.
Expected<Updater, UpdaterError> Updater::build(UpdaterConfig config, UpdaterClientSettings client) {
  if (config.endpoints.empty()) return other("updater: no feed URL");
  for (const auto& url : config.endpoints)
    if (!https_url(url)) return other("updater: the feed URL is not https: " + url);
  if (!parse_semver(config.current_version)) return other("updater: the running version is not semantic");
  auto http = HttpClient::create(client.http);
  if (!http) return other("updater: " + http.error());
  return Updater(std::move(config), std::move(client), *http);
}

// The first endpoint to answer with a 2xx status decides, even if its manifest is unusable; only
// failed requests and other statuses move on to the next. `limit` applies to each request, so two
// endpoints at 10 s may take 20 s.
Expected<std::optional<Update>, UpdaterError> Updater::check(std::chrono::milliseconds limit) const {
  const auto current = parse_semver(config_.current_version);
  std::optional<UpdaterError> last;
  for (const auto& endpoint : config_.endpoints) {
    HttpRequest request;
    request.url = endpoint;
    request.timeout = limit;
    request.read_timeout = client_.read_timeout;
    request.max_body_bytes = UPDATER_FEED_MAX_BYTES;
    auto response = http_->send(request);
    if (!response) {
      last = UpdaterError{UpdaterErrorKind::http, response.error().kind, response.error().message};
      continue;
    }
    if (response->status == 204) return std::optional<Update>();
    if (response->status < 200 || response->status > 299) {
      last = UpdaterError{UpdaterErrorKind::other, std::nullopt, "feed: status " + std::to_string(response->status)};
      continue;
    }
    auto manifest = parse_feed_manifest(response->body);
    if (!manifest) return other(manifest.error());
    const auto offered = parse_semver(manifest->version);
    if (!offered) return other("feed: the version is not semantic: " + manifest->version);
    // Build metadata counts here: with 1.4.0+9 running, 1.4.0+10 is an update, while 1.4.0+9 and
    // 1.4.0+8 offer nothing.
    if (compare_update_versions(*offered, *current) <= 0) return std::optional<Update>();
    return std::optional<Update>(Update{manifest->version, manifest->url, manifest->signature, manifest->notes,
                                        manifest->pub_date});
  }
  return Unexpected(*last);
}

Expected<std::string, UpdaterError> Updater::download(const Update& update, const ChunkCallback& on_chunk) const {
  auto key = decode_minisign_public_key(config_.pubkey);
  if (!key) return signature_failure(key.error());
  auto sig = decode_minisign_signature(update.signature);
  if (!sig) return signature_failure(sig.error());
  // The comment has to be verified before its version field is read, since the next test relies on
  // that field.
  if (auto trusted = verify_trusted_comment(*key, *sig); !trusted) return signature_failure(trusted.error());
  const auto signed_version = trusted_comment_field(sig->trusted_comment, "version");
  if (!signed_version) return signature_failure("signature: the trusted comment names no version");
  // Ties the archive to the offer: an older release with a valid signature cannot be passed off
  // under a newer number. The texts must match exactly.
  if (*signed_version != update.version)
    return signature_failure("signature: made for version " + *signed_version + ", not " + update.version);

  MinisignVerifier verifier(*key, *sig);
  std::string archive;
  bool first = true;
  bool too_large = false;
  HttpRequest request;
  request.url = update.download_url;
  request.read_timeout = client_.read_timeout;
  request.max_body_bytes = kErrorBodyMaxBytes;
  request.on_chunk = [&](std::string_view chunk, std::optional<std::uint64_t> total) {
    // An announced length over the limit stops the transfer at the first chunk, before any buffer
    // is reserved. The received size is tested as well, for a body with no announced length or one
    // longer than announced.
    const std::uint64_t announced_or_received = total.value_or(archive.size() + chunk.size());
    if (announced_or_received > UPDATER_ARCHIVE_MAX_BYTES || archive.size() + chunk.size() > UPDATER_ARCHIVE_MAX_BYTES) {
      too_large = true;
      return false;
    }
    if (first) {
      first = false;
      // One buffer of the announced size: no copy while it fills, and few page faults
      // (touching tens of MB of fresh memory a page at a time cost more than the transfer).
      if (total) {
        archive.reserve(static_cast<std::size_t>(*total));
        advise_huge_pages(archive.data(), archive.capacity());
      }
    }
    archive.append(chunk);
    // Chunks must reach the verifier in the order they are appended, as finish is later given the
    // whole archive.
    verifier.update(chunk);
    if (on_chunk) on_chunk(chunk.size(), total);
    return true;
  };
  auto response = http_->send(request);
  // Tested before the response, so that a transfer stopped by the callback is reported as too
  // large and not as a client failure.
  if (too_large) return other("download: the archive is larger than allowed");
  if (!response) return http_failure(response.error());
  if (response->status < 200 || response->status > 299)
    return other("download: status " + std::to_string(response->status));
  // The bytes are unverified until this passes; before that the caller's callback has seen only
  // lengths.
  if (auto verified = verifier.finish(archive); !verified) return signature_failure(verified.error());
  return archive;
}

// Both check_installable and install take the path from here, so the folder inspected is the one
// replaced.
std::filesystem::path Updater::executable() const {
  return config_.executable.empty() ? running_executable() : config_.executable;
}

Expected<void, UpdaterError> Updater::check_installable() const {
  if (auto folder = inspect_installed_folder(executable()); !folder) return other("install: " + folder.error());
  return {};
}

Expected<void, UpdaterError> Updater::install(std::string_view archive, const std::filesystem::path& notes_file) const {
  if (auto installed = install_archive(archive, executable(), notes_file); !installed)
    return other("install: " + installed.error());
  return {};
}

}  // namespace vc
