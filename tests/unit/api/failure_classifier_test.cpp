#include <gtest/gtest.h>

#include "core/api/failure_classifier.hpp"

namespace vc {
namespace {

using A = ApiFailure;

struct Case {
  std::uint16_t status;
  std::string body;
  ApiFailure expected;
};

TEST(ClassifyApiFailure, EveryRuleInItsOrder) {
  const Case cases[] = {
      // Rule 1: the balance phrases win over every status, in any ASCII letter case.
      {401, R"({"error":{"code":"INSUFFICIENT_QUOTA"}})", A::balance},
      {500, "insufficient_user_quota", A::balance},
      {403, "Insufficient_Balance", A::balance},
      {404, "insufficient_quota", A::balance},
      {200, "insufficient_quota", A::balance},
      {401, "insufficient_quota and has expired", A::balance},
      // Rule 2: 401 and its phrases, first match wins.
      {401, "token status is unavailable", A::off},
      {401, "Token Status Is Unavailable", A::off},
      {401, "key has expired", A::expired},
      {401, "status is unavailable; has expired", A::off},
      {401, "has expired; quota is exhausted", A::expired},
      {401, "quota is exhausted", A::quota},
      {401, "budget is exhausted", A::quota},
      {401, "Database query error", A::busy},
      {401, "", A::bad},
      {401, "invalid token", A::bad},
      {401, "model_not_found", A::bad},
      {401, "no available channel", A::bad},
      // Rules 3 to 5.
      {402, "", A::balance},
      {402, "model_not_found", A::balance},
      {403, "", A::denied},
      {403, "has expired", A::denied},
      {404, "", A::model},
      {404, "database query error", A::model},
      // Rule 6.
      {500, "", A::busy},
      {429, "", A::busy},
      {502, "<html>Bad Gateway</html>", A::busy},
      {500, "has expired", A::busy},
      {500, "status is unavailable", A::busy},
      {500, "No Available Channel for model x", A::model},
      {503, R"({"code":"MODEL_NOT_FOUND"})", A::model},
      {400, "", A::model},
      {422, "", A::model},
      {400, "database query error", A::model},
      {302, "", A::busy},
      {301, "model_not_found", A::model},
      {0, "", A::busy},
      {418, "", A::busy},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classify_api_failure(c.status, c.body), c.expected) << c.status << " " << c.body;
}

TEST(ClassifyApiFailure, LeavesOtherBytesAsTheyAre) {
  // U+0130 (capital I with dot) is not an ASCII letter; it must not turn "İNSUFFICIENT" into a match.
  EXPECT_EQ(classify_api_failure(500, "\xC4\xB0nsufficient_quota"), A::busy);
  // Non-ASCII bytes around a phrase leave it found.
  EXPECT_EQ(classify_api_failure(401, "\xE4\xB8\xAD HAS EXPIRED \xE4\xB8\xAD"), A::expired);
}

TEST(ClassifyApiFailure, NeverAnswersNet) {
  for (std::uint16_t status : {0, 100, 200, 301, 400, 401, 402, 403, 404, 408, 422, 429, 500, 504, 65535})
    for (const char* body : {"", "x", "has expired", "model_not_found", "insufficient_quota"})
      EXPECT_NE(classify_api_failure(status, body), A::net);
}

}  // namespace
}  // namespace vc
