// What a user's tools hold before the application comes: settings of their own, some at
// the very keys the application writes (a model of their own, their own gateway, their
// own key for another provider), lists of their own entries beside which ours will go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine_roads/value_path.hpp"

namespace vc::roads {

// The value of a tool's file (catalogue order) before the application comes; none when
// the user has no such file. `variant` picks which of the user's settings collide.
std::optional<Json> first_value(std::size_t tool, std::size_t file, std::uint8_t variant);

// Root keys that are plainly the user's: the application never writes nor removes them,
// so a comment after one is the user's for good.
bool plainly_users(const std::string& key);

// The user's other gateway in Claude Desktop's library, beside ours: its id and file.
inline constexpr const char* kOtherGatewayId = "0f5c2b9e-1111-4a2b-9c3d-2e4f5a6b7c8d";
Json other_gateway_value();

}  // namespace vc::roads
