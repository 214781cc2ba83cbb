/*
 * Feeds JSON texts through the strict reader and compares either its error text or the output of
 * the pretty or compact writer with a literal. The reader answers a variant of error or parsed
 * value, and two small helpers flatten that into one string so that a table row can hold input and
 * result. Writer tests start from text too, so a change in the reader can make them fail.
 */
#include <gtest/gtest.h>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"

using glsm::core::JsonReadError;
using glsm::core::readStrictJson;
using glsm::core::writeCompactJson;
using glsm::core::writePrettyJson;

namespace {

// Success becomes the plain word "ok", so accepted and refused inputs can be checked with the same
// string comparison.
std::string errorOf(std::string_view text) {
  auto r = readStrictJson(text);
  if (auto* e = std::get_if<JsonReadError>(&r)) return e->message();
  return "ok";
}

// A refused input comes back with an "error: " prefix instead of throwing from std::get, so the
// failed comparison shows the reader's reason.
std::string pretty(std::string_view text) {
  auto r = readStrictJson(text);
  if (auto* e = std::get_if<JsonReadError>(&r)) return "error: " + e->message();
  return writePrettyJson(std::get<nlohmann::json>(r));
}

}  // namespace

TEST(StrictJsonReader, ErrorTextsAndPositions) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\qb\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "invalid number at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"1 x", "trailing characters at line 1 column 3"},
      {"{}\n\n  }", "trailing characters at line 3 column 3"},
      {"[\n  1,\n  @\n]", "expected value at line 3 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << "input: " << c.text;
}

TEST(StrictJsonReader, NestingStopsAtTheHundredTwentyEighthLevel) {
  // 127 open arrays still pass; the 128th opening bracket is refused at its own column, before
  // anything inside it is read.
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(errorOf(ok), "ok");
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(errorOf(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Each round adds five bytes, so the 128th brace stands at 127 * 5 + 1 = 636, which is 128 * 5 -
  // 4. The objects are left unclosed: the limit must be reported before the end of input is
  // noticed.
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(errorOf(objects), "recursion limit exceeded at line 1 column " + std::to_string(128 * 5 - 4));
}

TEST(StrictJsonReader, AcceptsAnyValueAndOnlyJsonWhitespace) {
  EXPECT_EQ(pretty("5"), "5");
  EXPECT_EQ(pretty(" \t\r\n\"x\" \n"), "\"x\"");
  EXPECT_EQ(pretty("null"), "null");
  // Form feed and vertical tab count as space for C's isspace but not in JSON, so one fails before
  // the value and the other after it.
  EXPECT_EQ(errorOf("\f1"), "expected value at line 1 column 1");
  EXPECT_EQ(errorOf("1\v"), "trailing characters at line 1 column 2");
}

TEST(PrettyJson, TheSettingsFormByteForByte) {
  EXPECT_EQ(pretty("{\"b\":1,\"a\":[true,null]}"), "{\n  \"a\": [\n    true,\n    null\n  ],\n  \"b\": 1\n}");
  // Empty objects and arrays stay on one line at every depth; only containers with content are
  // broken up and indented by two spaces.
  EXPECT_EQ(pretty("{\"o\":{},\"l\":[],\"n\":{\"z\":{\"y\":[{}]}}}"),
            "{\n  \"l\": [],\n  \"n\": {\n    \"z\": {\n      \"y\": [\n        {}\n      ]\n    }\n  },\n  \"o\": {}\n}");
  EXPECT_EQ(pretty("{}"), "{}");
  EXPECT_EQ(pretty("[]"), "[]");
}

TEST(PrettyJson, KeysSortByUtf8BytesAndTheLaterDuplicateWins) {
  EXPECT_EQ(pretty(R"({"version":3,"preferences":{},"recentDocuments":[],"searchHistory":[],"lineHistory":[],"openDocumentPaths":[]})"),
            "{\n  \"lineHistory\": [],\n  \"openDocumentPaths\": [],\n  \"preferences\": {},\n  \"recentDocuments\": [],\n"
            "  \"searchHistory\": [],\n  \"version\": 3\n}");
  // Capitals before small letters, and bytes above 0x7F after both.
  EXPECT_EQ(pretty("{\"b\":1,\"\xED\x95\x9C\":2,\"B\":3,\"a\":4}"),
            "{\n  \"B\": 3,\n  \"a\": 4,\n  \"b\": 1,\n  \"\xED\x95\x9C\": 2\n}");
  EXPECT_EQ(pretty("{\"a\":1,\"a\":2}"), "{\n  \"a\": 2\n}");
}

TEST(PrettyJson, NumbersKeepIntegerOrFloatForm) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The written form decides the type: "25.0" and "1e2" stay floats and keep a decimal point,
  // "100" stays an integer. "-0" turns into a float because an integer has no negative zero.
  // 18446744073709551615 is the largest unsigned 64-bit value, so one more falls back to a rounded
  // double. Underflow as in "1e-400" gives 0.0, whereas overflow is an error.
  const std::vector<Case> cases = {
      {"25.5", "25.5"}, {"100", "100"}, {"25.0", "25.0"}, {"-7", "-7"}, {"0", "0"}, {"-0", "-0.0"},
      {"0.1", "0.1"}, {"1e2", "100.0"}, {"1.5e-7", "1.5e-7"}, {"0.0001", "0.0001"}, {"1e100", "1e100"},
      {"18446744073709551615", "18446744073709551615"}, {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551616", "1.8446744073709552e19"}, {"1e-400", "0.0"}, {"123456789012345678", "123456789012345678"},
  };
  for (const auto& c : cases) EXPECT_EQ(pretty(c.in), c.out) << c.in;
}

TEST(PrettyJson, StringsCarryOnlyTheMandatoryEscapes) {
  EXPECT_EQ(pretty(R"("q\" b\\ s\/ \b\f\n\r\t \u0001 \u001f \u007f \u00e9 \ud83d\ude00")"),
            "\"q\\\" b\\\\ s/ \\b\\f\\n\\r\\t \\u0001 \\u001f \x7F \xC3\xA9 \xF0\x9F\x98\x80\"");
  // The literal is split because a hex escape takes every hex digit that follows; joined, "c4"
  // would become part of \xBF.
  EXPECT_EQ(pretty("\"\xC3\xBF" "c4\""), "\"\xC3\xBF" "c4\"");
}

TEST(CompactJson, NoWhitespaceBetweenTokens) {
  auto r = readStrictJson("{ \"b\" : [ 1 , 2 ] , \"a\" : \"x\" }");
  // Keys are sorted here as well, so "a" comes before "b" although the input has them the other
  // way round.
  EXPECT_EQ(writeCompactJson(std::get<nlohmann::json>(r)), R"({"a":"x","b":[1,2]})");
}
