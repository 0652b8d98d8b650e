// Scheme and host of a URL as the WHATWG parser reads them, which is how tools resolve
// the base URLs the status judges.
#include "platform/url/url.hpp"

#include <gtest/gtest.h>

namespace vc {
namespace {

TEST(ParseUrl, HostsAsTheStandardReadsThem) {
  struct Row {
    std::string text;
    std::optional<std::string> host;  // none: not parsed
  };
  const std::vector<Row> rows = {
      {"https://api.vellumcrest.ai", "api.vellumcrest.ai"},
      {"https://API.VellumCrest.AI:8443/v1?x=1#f", "api.vellumcrest.ai"},
      {"HTTP://Example.COM", "example.com"},
      {"  https://example.com/ \n", "example.com"},
      {"https://exa\tmple.com", "example.com"},
      {"https://user:pw@relay.example/", "relay.example"},
      {"https://relay.example\\@api.vellumcrest.ai/", "relay.example"},
      {"https:relay.example/v1", "relay.example"},
      {"https:///relay.example", "relay.example"},
      {"https:\\\\relay.example", "relay.example"},
      {"http://10.0.0.7:8080/", "10.0.0.7"},
      {"http://[::1]:8080/", "[::1]"},
      {"foo://Opaque.Host/x", "Opaque.Host"},
      {"file:///etc/hosts", ""},
      {"mailto:me@example.com", std::nullopt},
      {"relay.example.com", std::nullopt},
      {"localhost:8080", std::nullopt},
      {"/v1/messages", std::nullopt},
      {"", std::nullopt},
      {"https://", std::nullopt},
      {"https://host:99999/", std::nullopt},
      {"https://host:port/", std::nullopt},
      {"https://exa mple.com/", std::nullopt},
      {std::string("https://api.vellumcrest.ai\0.relay.example", 41), std::nullopt},
      {"1https://example.com", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const auto url = parse_url(row.text);
    EXPECT_EQ(url ? std::optional<std::string>(url->host) : std::nullopt, row.host);
  }
  EXPECT_EQ(parse_url("HTTPS://x.example")->scheme, "https");
}

}  // namespace
}  // namespace vc
