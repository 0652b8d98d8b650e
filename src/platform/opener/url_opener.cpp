#include "platform/opener/url_opener.hpp"

#include <gio/gio.h>

namespace vc {

Expected<void, std::string> open_url(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "no handler";
    if (error) g_error_free(error);
    return Unexpected(message);
  }
  return {};
}

}  // namespace vc
