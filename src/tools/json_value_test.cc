#include "tools/json_value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/error.h"

namespace tools {
namespace {

TEST(JsonValueTest, ReadsWhatTheWriterWrites) {
  const JsonValue v = ParseJson(
      "{\n  \"a\": [1, -2.5E-3, true, null],\n  \"s\": \"q\\\"\\\\\\u0416\\ufffd\\u0001\"\n}\n",
      "x.json");
  ASSERT_EQ(v.kind, JsonValue::Kind::kObject);
  const JsonValue& a = v.members.at("a");
  ASSERT_EQ(a.items.size(), 4u);
  EXPECT_EQ(a.items[1].number, -2.5e-3);
  EXPECT_EQ(a.items[1].text, "-2.5E-3");
  EXPECT_TRUE(a.items[2].boolean);
  EXPECT_EQ(a.items[3].kind, JsonValue::Kind::kNull);
  EXPECT_EQ(v.members.at("s").text, "q\"\\Ж\xef\xbf\xbd\x01");
}

TEST(JsonValueTest, RefusesWhatIsNoJsonNamingTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"a\": 1,\n",
       "x.json: line 2: the file is cut off (not written to the end?): expected a member"},
      {"{\"a\": 1}\n{", "x.json: line 2: extra text after the value"},
      {"{\"a\": 1.2.3}", "x.json: line 1: expected a value, read «1.2.3}»"},
      {"{\"a\": \"b\nc\"}", "x.json: line 1: a control character inside a string"},
      {"{\"a\" 1}", "x.json: line 1: expected the sign :"},
      {std::string(100, '['), "x.json: line 1: nested too deep"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseJson(text, "x.json");
      ADD_FAILURE() << text << " accepted";
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), testing::StartsWith(message)) << text;
    }
  }
}

}  // namespace
}  // namespace tools
