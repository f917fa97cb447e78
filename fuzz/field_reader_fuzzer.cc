// Fuzzes the field reader and the number syntax: the first input byte chooses which of every
// eight fields are read as strings (bit k for field 8n+k+1), the rest is the file.
#include <fenv.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/error.h"
#include "textio/field_reader.h"
#include "textio/number_store.h"
#include "textio/number_syntax.h"

namespace {

using textio::Ext;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// A value read is finite, and storing it never traps and rounds to within half a unit.
void CheckValue(Ext value) {
  Require(std::isfinite(value), "a value read is finite");
  const std::optional<float> real = textio::StoreReal(value);
  if (real) Require(std::isfinite(*real), "a stored real is finite");
  const std::optional<int16_t> integer = textio::StoreInteger(value);
  if (integer) Require(std::fabs(value - *integer) <= 0.5, "a stored integer is the nearest");
}

void CheckNumberSyntax(std::string_view text) {
  const Ext value = textio::ParseNumber(text);
  CheckValue(value);
  // A blank can never continue a number, so it cannot change the value either.
  Require(textio::ParseNumber(std::string(text) + " ") == value, "a trailing blank is ignored");
  const Ext answer = textio::ParseAnswer(text);
  CheckValue(answer);
  const size_t start = text.find_first_not_of(" \t\n");
  Require(answer == (start == std::string_view::npos ? 0 : textio::ParseNumber(text.substr(start))),
          "an answer is the number after its leading blanks");
}

void CheckFields(uint8_t pattern, const std::string& contents) {
  // Every field read consumes at least one byte before the end of the file.
  const size_t end = std::min(contents.find('\x1A'), contents.size());
  textio::FieldReader reader("fuzz.bas", contents);
  for (size_t reads = 0;; ++reads) {
    Require(reads <= end, "every field read makes progress");
    const bool string_field = (pattern >> (reads % 8)) & 1;
    try {
      if (string_field) {
        const std::string text = reader.ReadStringField();
        Require(text == reader.field_text(), "a string field is its field text");
      } else {
        const Ext value = reader.ReadNumberField();
        CheckValue(value);
        Require(value == textio::ParseNumber(reader.field_text()),
                "a numeric field is the number of its text");
      }
    } catch (const console::Error& error) {
      Require(reader.field_number() == static_cast<int>(reads) + 1, "the failing field is counted");
      Require(std::string_view(error.what()).starts_with("fuzz.bas: поле "),
              "the message names the file and the field");
      return;
    }
    Require(reader.field_number() == static_cast<int>(reads) + 1, "fields are counted from 1");
    Require(reader.field_text().size() <= textio::FieldReader::kMaxFieldLength,
            "a field holds at most 255 characters");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string contents(reinterpret_cast<const char*>(data) + 1, size - 1);
  // As in the program: a conversion that divided by zero, overflowed or was invalid would trap.
  // Only around the code under test, so the fuzzer's own statistics are unaffected.
  feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  CheckNumberSyntax(contents);
  CheckFields(data[0], contents);
  fedisableexcept(FE_ALL_EXCEPT);
  return 0;
}
