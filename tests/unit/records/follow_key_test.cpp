#include <gtest/gtest.h>

#include "core/engine/follow_key.hpp"

namespace vc {
namespace {

TEST(IsFollowKey, ByLastSegmentOrExactlyModelName) {
  struct Case {
    KeyPath path;
    bool follows;
  };
  const Case cases[] = {
      {{}, false},
      {{"model"}, true},
      {{"env", "ANTHROPIC_MODEL"}, false},
      {{"provider", "x", "models"}, false},
      {{"provider", "x", "model"}, true},
      {{"entries"}, true},
      {{"library", "entries"}, true},
      {{"default_model"}, true},
      {{"a", "inferenceModels"}, true},
      {{"inferenceGatewayApiKey"}, true},
      {{"model", "name"}, true},
      {{"name"}, false},
      {{"x", "model", "name"}, false},
      {{"model", "name", "x"}, false},
      {{"Model"}, false},
      {{"model "}, false},
      {{"model", "entries", "x"}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& s : c.path) shown += "[" + s + "]";
    EXPECT_EQ(is_follow_key(c.path), c.follows) << shown;
  }
}

}  // namespace
}  // namespace vc
