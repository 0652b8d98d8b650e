// The rules document comes from the network: no input may crash the reader, and an
// accepted document must read the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/rules/rules_reader.hpp"
#include "core/rules/version_gate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = vc::read_rules(text);
  auto second = vc::read_rules(text);
  if (first.has_value() != second.has_value()) std::abort();
  if (first) {
    if (!(*first == *second)) std::abort();
    (void)vc::ensure_version_allowed(*first);
  }
  return 0;
}
