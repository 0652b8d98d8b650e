// The trust test of a download link from the rules document.
#pragma once

#include <string_view>

namespace vc {

// True when the text is an https URL (by the WHATWG URL standard) whose host is the
// service's domain or a name under it. Port, user information, path, query and fragment
// play no part; a text that is no URL is not trusted.
bool is_trusted_service_url(std::string_view text, std::string_view domain);

}  // namespace vc
