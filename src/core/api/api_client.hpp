#pragma once

#include <memory>
#include <string>

#include "platform/http/http_client.hpp"

namespace vc {

// The service's request origin (no trailing slash) and the one shared HTTP client.
struct ApiClient {
  std::string origin;
  std::shared_ptr<const HttpClient> client;
};

}  // namespace vc
