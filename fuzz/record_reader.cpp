// Change records are read back from disk, where they may be damaged: the reader must
// never crash, and whatever it accepts must write and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/engine/record_reader.hpp"
#include "core/engine/record_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto record = vc::parse_record(text);
  // The status's reader, which leaves `before` unbuilt, accepts exactly the same texts.
  auto light = vc::parse_tool_record_without_before(text, record ? std::string_view(record->tool) : "");
  if (light.has_value() != record.has_value()) std::abort();
  if (!record) return 0;
  auto written = vc::record_text(*record);
  if (!written) return 0;  // e.g. a path that is not UTF-8 is refused on the way out
  auto again = vc::parse_record(*written);
  if (!again) std::abort();
  auto rewritten = vc::record_text(*again);
  if (!rewritten || *rewritten != *written) std::abort();
  return 0;
}
