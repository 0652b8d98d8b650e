#include "core/tools/model_family.hpp"

#include <array>
#include <string>
#include <utility>

#include "platform/base/ascii.hpp"

namespace vc {
namespace {

constexpr std::array<std::string_view, 8> kNonChatWords = {"image", "audio",      "realtime", "tts",
                                                          "embedding", "transcribe", "video", "ocr"};

constexpr std::array<std::pair<std::string_view, ModelFamily>, 5> kPrefixes = {{
    {"claude-", ModelFamily::claude},
    {"gpt-", ModelFamily::gpt},
    {"deepseek-", ModelFamily::deepseek},
    {"kimi-", ModelFamily::kimi},
    {"gemini-", ModelFamily::gemini},
}};

}  // namespace

std::optional<ModelFamily> model_family(std::string_view id) {
  const std::string lower = ascii_lower(id);
  for (auto word : kNonChatWords)
    if (lower.find(word) != std::string::npos) return std::nullopt;
  for (const auto& [prefix, family] : kPrefixes)
    if (std::string_view(lower).starts_with(prefix)) return family;
  return std::nullopt;
}

bool compare_model_ids(std::string_view a, std::string_view b) {
  const auto fa = model_family(a);
  const auto fb = model_family(b);
  if (fa != fb) return fa < fb;
  return a > b;  // text order, not version order: gpt-5 before gpt-10
}

}  // namespace vc
