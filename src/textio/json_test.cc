#include "textio/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace textio {
namespace {

TEST(JsonStringTest, EscapesWhatJsonForbidsAndKeepsUtf8) {
  EXPECT_EQ(JsonString("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(JsonString(std::string_view("\n\x1b\x7f\0", 4)), R"("\u000a\u001b\u007f\u0000")");
  EXPECT_EQ(JsonString("трубопровод/линия 1"), "\"трубопровод/линия 1\"");
  // A folder name in some other encoding still gives valid JSON.
  EXPECT_EQ(JsonString("\xe0\xf2x\xd0"), R"("\ufffd\ufffdx\ufffd")");
}

TEST(JsonWriterTest, NestsWithCommasAndWritesFloatsAsTheTablesDo) {
  JsonWriter w;
  w.BeginObject();
  w.String("name", "x");
  w.Float("close_s", 7.3f);
  w.Double("third", 1.0 / 3);
  w.Float("bad", std::numeric_limits<float>::infinity());
  w.BeginObject("empty");
  w.EndObject();
  w.BeginArray("nodes");
  w.Integer({}, 3);
  w.Bool({}, true);
  w.Null({});
  w.EndArray();
  w.IntegerArray("floor", {6, 7, 99});
  w.EndObject();
  EXPECT_EQ(w.Text(),
            "{\n"
            "  \"name\": \"x\",\n"
            "  \"close_s\": 7.3,\n"
            "  \"third\": 0.33333334,\n"
            "  \"bad\": null,\n"
            "  \"empty\": {},\n"
            "  \"nodes\": [\n"
            "    3,\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"floor\": [6, 7, 99]\n"
            "}\n");
}

}  // namespace
}  // namespace textio
