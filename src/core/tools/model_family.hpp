// The maker family of a model id: it filters, orders and picks the wire protocol of
// the models offered for each tool.
#pragma once

#include <optional>
#include <string_view>

namespace vc {

// In the order in which usable models are listed.
enum class ModelFamily { claude, gpt, deepseek, kimi, gemini };

// None for ids of no known family, and for ids naming a non-chat model (image, audio,
// realtime, tts, embedding, transcribe, video, ocr). Letters are compared in ASCII
// lower case.
std::optional<ModelFamily> model_family(std::string_view id);

// True when a must come before b: by family, then by id in descending byte order.
// Both ids must have a family.
bool compare_model_ids(std::string_view a, std::string_view b);

}  // namespace vc
