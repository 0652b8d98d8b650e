// Replies of the service's model, billing and test endpoints: whatever arrives, the
// readers answer a value or a typed failure.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/api/connection_test.hpp"
#include "core/api/failure_classifier.hpp"
#include "core/api/model_list.hpp"
#include "core/api/reply_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)vc::classify_api_failure(size > 0 ? static_cast<std::uint16_t>(data[0] * 3) : 0, text);
  if (auto reply = vc::parse_reply_json(text)) {
    (void)vc::model_ids_of(*reply);
    (void)vc::connection_test_reply_passes(*reply);
  }
  return 0;
}
