#include "platform/updater/feed.hpp"

#include <nlohmann/json.hpp>

namespace vc {
namespace {

std::optional<std::string> text_member(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

Expected<FeedManifest, std::string> parse_feed_manifest(std::string_view text) {
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Unexpected(std::string("feed: not a JSON object"));
  FeedManifest m;
  auto version = text_member(doc, "version");
  if (!version) return Unexpected(std::string("feed: no version"));
  m.version = std::move(*version);
  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return Unexpected(std::string("feed: no platforms"));
  auto entry = platforms->find(std::string(kFeedPlatform));
  if (entry == platforms->end() || !entry->is_object())
    return Unexpected(std::string("feed: no entry for ") + std::string(kFeedPlatform));
  auto url = text_member(*entry, "url");
  auto signature = text_member(*entry, "signature");
  if (!url || !signature) return Unexpected(std::string("feed: the platform entry lacks url or signature"));
  m.url = std::move(*url);
  m.signature = std::move(*signature);
  m.notes = text_member(doc, "notes");
  m.pub_date = text_member(doc, "pub_date");
  return m;
}

}  // namespace vc
