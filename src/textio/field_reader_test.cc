#include "textio/field_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/error.h"

namespace textio {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Reads numeric fields until the file runs out; the error is what ends every file.
std::vector<Ext> AllNumbers(const std::string& contents) {
  FieldReader reader("test.bas", contents);
  std::vector<Ext> values;
  while (true) {
    try {
      values.push_back(reader.ReadNumberField());
    } catch (const console::Error&) {
      return values;
    }
  }
}

struct NumbersCase {
  const char* name;
  std::string contents;
  std::vector<Ext> expected;
};

TEST(FieldReaderTest, NumericFieldsAndTheirSeparators) {
  const NumbersCase cases[] = {
      {"comma separated", "1,2.5,-3", {1, 2.5, -3}},
      {"CR LF lines", "1\r\n2\r\n3\r\n", {1, 2, 3}},
      {"LF lines", "1\n2\n3\n", {1, 2, 3}},
      {"CR lines", "1\r2\r3\r", {1, 2, 3}},
      {"blanks separate", "1 2   3", {1, 2, 3}},
      {"blank before comma", "1 ,2 ,  3", {1, 2, 3}},
      {"blank and tab before line end", "1 \t\r\n2\t \n3", {1, 2, 3}},
      {"comma then blanks", "1,  2", {1, 2}},
      {"two commas", "5,,7", {5, 0, 7}},
      {"trailing comma field", "5,,", {5, 0}},
      {"empty CR LF line", "5\r\n\r\n7\r\n", {5, 0, 7}},
      {"empty LF lines are one line end", "5\n\n\n7\n", {5, 7}},
      {"CR then LFs", "5\r\n\n\n7", {5, 7}},
      {"blank line end then comma", "5\r\n,7", {5, 0, 7}},
      {"comma after line end", "5 \r\n ,7", {5, 0, 7}},
      {"no line end after last", "1,2\r\n3", {1, 2, 3}},
      {"leading blanks skipped", "   42", {42}},
      {"leading tab is no number", "\t42,1", {0, 1}},
      {"tab inside ends the number only", "4\t2,1", {4, 1}},
      {"text gives zero", "abc,12abc,&HFFFF", {0, 12, -1}},
      {"quotes are characters", "\"5\",6", {0, 6}},
      {"NUL is a character", std::string("1\0002,3", 5), {1, 3}},
      {"0x1A ends the file", "1,2\x1A,3,4", {1, 2}},
      {"0x1A right after a field", "1\r\n\x1A", {1}},
      {"only blanks", "   ", {}},
      {"empty", "", {}},
  };
  for (const NumbersCase& c : cases) {
    EXPECT_THAT(AllNumbers(c.contents), ElementsAreArray(c.expected)) << c.name;
  }
}

TEST(FieldReaderTest, LayoutOverLinesDoesNotMatter) {
  const std::string one_group_per_line =
      "1, 2, 1\r\n"
      "1.2, 0.259, 0.00015\r\n"
      "0.5, 0.207\r\n"
      "148, 147.9, 0, 981\r\n";
  const std::string one_line = "1,2,1,1.2,0.259,0.00015,0.5,0.207,148,147.9,0,981";
  const std::string by_blanks = "1 2 1\n1.2 0.259 0.00015 0.5\n0.207 148 147.9 0 981";
  const std::vector<Ext> expected = AllNumbers(one_group_per_line);
  EXPECT_EQ(expected.size(), 12u);
  EXPECT_EQ(AllNumbers(one_line), expected);
  EXPECT_EQ(AllNumbers(by_blanks), expected);
}

TEST(FieldReaderTest, LongNumericFieldEndsAfter255Characters) {
  // 300 characters without a terminator: the first 255 are one field, the other 45 the next.
  const std::string first = "1.5" + std::string(252, 'x');
  const std::string second = "-2.5" + std::string(41, 'y');
  FieldReader reader("test.bas", first + second + ",3");
  EXPECT_EQ(reader.ReadNumberField(), 1.5);
  EXPECT_EQ(reader.field_text(), first);
  EXPECT_EQ(reader.ReadNumberField(), -2.5);
  EXPECT_EQ(reader.field_text(), second);
  EXPECT_EQ(reader.ReadNumberField(), 3);
  EXPECT_EQ(reader.field_number(), 3);
}

TEST(FieldReaderTest, FieldOfExactly255CharactersKeepsItsTerminator) {
  const std::string field = "5" + std::string(254, 'x');
  FieldReader reader("test.bas", field + ",7");
  EXPECT_EQ(reader.ReadNumberField(), 5);
  EXPECT_EQ(reader.field_text(), field);
  EXPECT_EQ(reader.ReadNumberField(), 7);  // the comma was consumed, not read as an empty field
}

struct StringsCase {
  const char* name;
  std::string contents;
  std::vector<std::string> expected;
};

std::vector<std::string> AllStrings(const std::string& contents) {
  FieldReader reader("test.bas", contents);
  std::vector<std::string> values;
  while (true) {
    try {
      values.push_back(reader.ReadStringField());
    } catch (const console::Error&) {
      return values;
    }
  }
}

TEST(FieldReaderTest, StringFields) {
  const StringsCase cases[] = {
      {"unquoted keeps inner and trailing blanks", "  a b  ,c\r\n", {"a b  ", "c"}},
      {"unquoted keeps tabs", "\ta\t,b\n", {"\ta\t", "b"}},
      {"comma ends unquoted", "a,b,c\n", {"a", "b", "c"}},
      {"quoted keeps commas", "\"Участок 1, левый\",2\r\n", {"Участок 1, левый", "2"}},
      {"quoted keeps line breaks", "\"a\r\nb\"\r\nc\n", {"a\r\nb", "c"}},
      {"quoted keeps leading blanks", "\"  a \" ,b\n", {"  a ", "b"}},
      {"after the quote", "\"a\"b,c\n", {"a", "b", "c"}},
      {"quoted at the end of the file", "\"a\"", {"a"}},
      {"quote inside unquoted", "a\"b\"c,d\n", {"a\"b\"c", "d"}},
      {"empty fields", ",\r\n\"\"\n", {"", "", ""}},
      {"line end with further LFs", "a\r\n\n\nb\n", {"a", "b"}},
      {"NUL is a character", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"0x1A ends the file",
       "a\n\x1A"
       "b\n",
       {"a"}},
  };
  for (const StringsCase& c : cases) {
    EXPECT_THAT(AllStrings(c.contents), ElementsAreArray(c.expected)) << c.name;
  }
}

TEST(FieldReaderTest, LongStringFieldEndsAfter255Characters) {
  const std::string text(300, 's');
  FieldReader reader("test.bas", text + "\r\n1");
  EXPECT_EQ(reader.ReadStringField(), text.substr(0, 255));
  EXPECT_EQ(reader.ReadStringField(), text.substr(255));
  EXPECT_EQ(reader.ReadNumberField(), 1);

  FieldReader quoted("test.bas", "\"" + text + "\",1");
  EXPECT_EQ(quoted.ReadStringField(), text.substr(0, 255));
  EXPECT_EQ(quoted.ReadStringField(), text.substr(255) + "\"");  // the rest is unquoted
  EXPECT_EQ(quoted.ReadNumberField(), 1);
}

TEST(FieldReaderTest, ASegmentFileReadsFieldByField) {
  FieldReader reader("trub1.bas",
                     "\"Участок 1, вход\", 1\r\n0, 1, 1\r\n100, .3, 1E-4\r\n"
                     "148,147.9,0,981");
  EXPECT_EQ(reader.ReadStringField(), "Участок 1, вход");
  const Ext expected[] = {1, 0, 1, 1, 100, 0.3L, 1E-4L, 148, 147.9L, 0, 981};
  for (Ext value : expected) EXPECT_EQ(reader.ReadNumberField(), value);
  EXPECT_EQ(reader.field_number(), 12);
  EXPECT_EQ(reader.field_text(), "981");  // the last number, without a line end, is read
  try {
    reader.ReadNumberField();
    FAIL() << "a field past the end was read";
  } catch (const console::Error& error) {
    EXPECT_STREQ(error.what(), "trub1.bas: поле 13: файл кончился, поле не прочитано");
  }
  EXPECT_EQ(reader.field_number(), 13);
}

TEST(FieldReaderTest, EndOfFileInsideAStringFieldIsAnError) {
  const char* const cases[] = {"\"Участок без кавычки", "\"a,b\r\n", "без конца строки", "a,b"};
  for (const char* contents : cases) {
    FieldReader reader("trub7.bas", contents);
    try {
      while (true) reader.ReadStringField();
    } catch (const console::Error& error) {
      EXPECT_THAT(error.what(), HasSubstr("файл кончился внутри текстового поля")) << contents;
      EXPECT_THAT(error.what(), HasSubstr("trub7.bas: поле ")) << contents;
    }
  }
  FieldReader reader("trub7.bas", "  \"Участок");
  try {
    reader.ReadStringField();
    FAIL() << "a string cut off by the end was read";
  } catch (const console::Error& error) {
    EXPECT_STREQ(error.what(), "trub7.bas: поле 1: файл кончился внутри текстового поля");
  }
}

TEST(FieldReaderTest, EndOfFileBeforeAStringFieldIsAnError) {
  FieldReader reader("trub7.bas", "a\r\n   ");
  EXPECT_EQ(reader.ReadStringField(), "a");
  try {
    reader.ReadStringField();
    FAIL() << "a field past the end was read";
  } catch (const console::Error& error) {
    EXPECT_STREQ(error.what(), "trub7.bas: поле 2: файл кончился, поле не прочитано");
  }
}

}  // namespace
}  // namespace textio
