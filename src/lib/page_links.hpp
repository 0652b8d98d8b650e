// Every address the application opens: the page names a page by a word and the back
// end turns the word into an address for the system's URL opener.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/rules/rules.hpp"

namespace vc {

// The service's documentation of a tool in the page's language:
// docs origin, "/", a language segment, "ai-tools/", slug.
std::string docs_url(std::string_view lang, std::string_view slug);

// The rules' "mac-x64" download entry, else their downloadUrl.
std::string download_url(const Rules& rules);

// The address of a page word (exact, case-sensitive), or none for a word not in the table.
std::optional<std::string> page_address(std::string_view page, std::string_view lang, const Rules& rules);

// Hands an address to an opener; its outcome is the opener's own business.
using UrlOpener = std::function<void(const std::string&)>;

// Opens the page's address, if it has one.
void open_page(std::string_view page, std::string_view lang, const Rules& rules, const UrlOpener& opener);

}  // namespace vc
