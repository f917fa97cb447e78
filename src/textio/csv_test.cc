#include "textio/csv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "console/error.h"

namespace textio {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

std::vector<std::vector<std::string>> Cells(std::string_view text, char separator = ',') {
  std::vector<std::vector<std::string>> cells;
  for (const CsvRecord& record : ReadCsv(text, separator, "t.csv")) cells.push_back(record.cells);
  return cells;
}

TEST(CsvTest, ReadsQuotedCellsLineEndsAndByteOrderMark) {
  EXPECT_THAT(
      Cells("\xEF\xBB\xBF"
            "a,b\r\n\"x, y\",\"say \"\"hi\"\"\"\n,\n"),
      ElementsAre(ElementsAre("a", "b"), ElementsAre("x, y", "say \"hi\""), ElementsAre("", "")));
  EXPECT_THAT(Cells("a;\"1,5\";2,5\n", ';'), ElementsAre(ElementsAre("a", "1,5", "2,5")));
  // A last line without a line end is still a row; an empty line is a row of one empty cell.
  EXPECT_THAT(Cells("a\n\nb"), ElementsAre(ElementsAre("a"), ElementsAre(""), ElementsAre("b")));
}

TEST(CsvTest, RowsCountRecordsAndLinesCountLines) {
  const std::vector<CsvRecord> records = ReadCsv("h\n\"two\nlines\"\nnext\n", ',', "t.csv");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].cells[0], "two\nlines");
  EXPECT_EQ(records[2].row, 3);
  EXPECT_EQ(records[2].line, 4);
}

TEST(CsvTest, RefusesAnUnclosedQuoteAndTextAfterAClosingQuote) {
  try {
    ReadCsv("a\nb,\"open\nc\n", ',', "t.csv");
    FAIL();
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("t.csv: строка 2: кавычка, открытая в строке файла 2"));
  }
  try {
    ReadCsv("a,\"b\"c\n", ',', "t.csv");
    FAIL();
  } catch (const console::Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("t.csv: строка 1, столбец B: после закрывающей кавычки"));
  }
}

TEST(CsvTest, QuotesOnlyWhatASpreadsheetWouldSplitOrTrim) {
  EXPECT_EQ(CsvCell("Участок 7"), "Участок 7");
  EXPECT_EQ(CsvCell("a, b"), "\"a, b\"");
  EXPECT_EQ(CsvCell("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(CsvCell(" lead"), "\" lead\"");
  EXPECT_EQ(CsvCell("trail "), "\"trail \"");
  EXPECT_EQ(CsvCell("a;b", ';'), "\"a;b\"");
  EXPECT_EQ(CsvCell("a;b"), "a;b");
  EXPECT_EQ(Cells(CsvCell("x\r\ny") + "\n"), std::vector<std::vector<std::string>>{{"x\r\ny"}});
}

TEST(CsvTest, NamesColumnsAsASpreadsheet) {
  EXPECT_EQ(ColumnLetter(0), "A");
  EXPECT_EQ(ColumnLetter(25), "Z");
  EXPECT_EQ(ColumnLetter(26), "AA");
  EXPECT_EQ(ColumnLetter(34), "AI");
  EXPECT_EQ(ColumnLetter(701), "ZZ");
  EXPECT_EQ(ColumnLetter(702), "AAA");
}

TEST(CsvTest, NumbersAreTheShortestTextOfTheFloat) {
  EXPECT_EQ(CsvFloat(7.3f), "7.3");
  EXPECT_EQ(CsvFloat(0.0f), "0");
  EXPECT_EQ(CsvFloat(-95700.0f), "-95700");
  EXPECT_EQ(CsvFloat(16777217.0f), "16777216");
  EXPECT_EQ(CsvFloat(1.1030036e-06f), "1.1030036e-06");
  // Converted in double, written at single precision: 3359592 Pa is 3359.592 kPa, not the
  // double's 3359.5920000000001.
  EXPECT_EQ(CsvConverted(double{3359592.0f} / 1000), "3359.592");
  // A flow in l/s beyond the float range is written at double precision, not trapped.
  EXPECT_EQ(CsvConverted(double{std::numeric_limits<float>::max()} * 1000),
            "3.4028234663852886e+41");
}

TEST(CsvTest, StudyTextIsQuotedOnlyWhenItMustBe) {
  EXPECT_EQ(CsvCell("ok"), "ok");
  EXPECT_EQ(CsvCell("close=5,p100=800"), "\"close=5,p100=800\"");
  EXPECT_EQ(CsvCell("ответ «1E39»: \"x\""), "\"ответ «1E39»: \"\"x\"\"\"");
  EXPECT_EQ(CsvCell("a\nb"), "\"a\nb\"");
}

}  // namespace
}  // namespace textio
