#include <gtest/gtest.h>

#include "core/api/reply_json.hpp"

namespace vc {
namespace {

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ReplyJson, NestingUpToTheBoundReads) {
  EXPECT_TRUE(parse_reply_json(nested(REPLY_MAX_DEPTH)));
  EXPECT_FALSE(parse_reply_json(nested(REPLY_MAX_DEPTH + 1)));
  std::string objects;
  for (size_t i = 0; i < REPLY_MAX_DEPTH + 1; ++i) objects += "{\"a\":";
  objects += "1" + std::string(REPLY_MAX_DEPTH + 1, '}');
  EXPECT_FALSE(parse_reply_json(objects));
}

TEST(ReplyJson, ExactlyOneValue) {
  EXPECT_TRUE(parse_reply_json(" {\"a\":[1,2.5,\"x\",null,true]} \n"));
  for (const char* text : {"", " ", "{} {}", "{}x", "{'a':1}", "[1,]", "{\"a\":1", "\"\xFF\"", "NaN"})
    EXPECT_FALSE(parse_reply_json(text)) << text;
}

TEST(ReplyJson, NulByteIsNotTheEnd) {
  EXPECT_FALSE(parse_reply_json(std::string("{\"data\":[]}\0garbage", 19)));
  EXPECT_FALSE(parse_reply_json(std::string("{}\0", 3)));
}

TEST(ReplyJson, KeepsNumberKindsAndKeyOrder) {
  auto v = parse_reply_json(R"({"z":1,"a":-1,"m":1.5,"big":18446744073709551615})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->begin().key(), "z");
  EXPECT_TRUE((*v)["z"].is_number_unsigned());
  EXPECT_TRUE((*v)["a"].is_number_integer());
  EXPECT_TRUE((*v)["m"].is_number_float());
}

}  // namespace
}  // namespace vc
