#include "lib/commands/stored_key.hpp"

namespace vc {

KeyReader stored_key_reader(App& app) {
  auto cache = app.key_cache;
  return [cache] { return cached_api_key(*cache); };
}

Expected<std::string, Problem> require_key(const KeyRead& read) {
  if (!read) return Unexpected(Problem::keychain());
  if (!*read) return Unexpected(Problem::no_key());
  return **read;
}

}  // namespace vc
