// Option numbers and sweep lists.
#include "batch/option_values.h"

#include <algorithm>
#include <set>

#include "batch/usage_error.h"
#include "console/answer_editor.h"
#include "console/message_catalog.h"
#include "textio/number_syntax.h"

namespace batch {
namespace {

using console::kMaxAnswerLength;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// A value of a range, units / 10^scale, exact. Ranges are written by people: 36 digits are far
// more than any of them needs, and 128 bits hold them with room for one more step.
using Wide = __int128;
constexpr Wide kWideLimit = [] {
  Wide limit = 1;
  for (int i = 0; i < 36; ++i) limit *= 10;
  return limit;
}();
constexpr int kMaxScale = 36;

Wide Magnitude(Wide x) { return x < 0 ? -x : x; }

struct Decimal {
  Wide units = 0;
  int scale = 0;
};

bool TimesTen(Decimal& d) {
  if (Magnitude(d.units) > kWideLimit / 10) return false;
  d.units *= 10;
  return true;
}

// The text has passed NumberTextProblem.
std::optional<Decimal> ToDecimal(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  Decimal d;
  int after_point = 0;
  bool seen_point = false;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      seen_point = true;
      continue;
    }
    if (!TimesTen(d)) return std::nullopt;
    d.units += text[i] - '0';
    if (seen_point) ++after_point;
  }
  int exponent = 0;
  if (i < text.size()) {
    ++i;  // E or D
    bool negative_exponent = false;
    if (text[i] == '+' || text[i] == '-') negative_exponent = text[i++] == '-';
    for (; i < text.size(); ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      if (exponent > 2 * kMaxScale) return std::nullopt;
    }
    if (negative_exponent) exponent = -exponent;
  }
  if (negative) d.units = -d.units;
  d.scale = after_point - exponent;
  for (; d.scale < 0; ++d.scale) {
    if (!TimesTen(d)) return std::nullopt;
  }
  if (d.scale > kMaxScale) return std::nullopt;
  return d;
}

bool Rescale(Decimal& d, int scale) {
  for (; d.scale < scale; ++d.scale) {
    if (!TimesTen(d)) return false;
  }
  return true;
}

// The shortest plain decimal text: no exponent, no trailing zeros after the point.
std::string ToText(Decimal d) {
  while (d.scale > 0 && d.units % 10 == 0) {
    d.units /= 10;
    --d.scale;
  }
  std::string reversed;  // least significant digit first
  for (Wide u = Magnitude(d.units); u != 0 || reversed.empty(); u /= 10) {
    reversed.push_back(static_cast<char>('0' + static_cast<int>(u % 10)));
  }
  while (reversed.size() <= static_cast<size_t>(d.scale)) reversed.push_back('0');
  std::string digits;
  if (d.units < 0) digits.push_back('-');
  for (size_t k = reversed.size(); k-- > 0;) {
    digits.push_back(reversed[k]);
    if (k == static_cast<size_t>(d.scale) && k > 0) digits.push_back('.');
  }
  return digits;
}

void CheckNumber(std::string_view item, std::string_view list) {
  if (const auto problem = NumberTextProblem(item)) {
    throw UsageError(console::LocalizedFormat("in the list %s the value %s: %s",
                                              Quoted(list).c_str(), Quoted(item).c_str(),
                                              problem->c_str()));
  }
}

// start:stop:step spelled out.
std::vector<std::string> ExpandRange(std::string_view item, std::string_view list) {
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t colon = item.find(':', from);
    parts.push_back(item.substr(from, colon == std::string_view::npos ? colon : colon - from));
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  const std::string hint =
      console::Localized("a range is written start:end:step, for example 4:8:0.5");
  if (parts.size() != 3) {
    throw UsageError(console::LocalizedFormat("in the list %s the range %s: three numbers "
                                              "separated by colons are needed",
                                              Quoted(list).c_str(), Quoted(item).c_str()),
                     hint);
  }
  Decimal start, stop, step;
  Decimal* const decimals[] = {&start, &stop, &step};
  for (int k = 0; k < 3; ++k) {
    if (parts[k].empty()) {
      throw UsageError(console::LocalizedFormat("in the list %s the range %s: a number is missing",
                                                Quoted(list).c_str(), Quoted(item).c_str()),
                       hint);
    }
    CheckNumber(parts[k], list);
    const std::optional<Decimal> d = ToDecimal(parts[k]);
    if (!d) {
      throw UsageError(
          console::LocalizedFormat("in the range %s the number %s is too long to count exactly",
                                   Quoted(item).c_str(), Quoted(parts[k]).c_str()));
    }
    *decimals[k] = *d;
  }
  const int scale = std::max({start.scale, stop.scale, step.scale});
  if (!Rescale(start, scale) || !Rescale(stop, scale) || !Rescale(step, scale)) {
    throw UsageError(console::LocalizedFormat("the range %s is too long to count exactly",
                                              Quoted(item).c_str()));
  }
  if (step.units == 0) {
    throw UsageError(
        console::LocalizedFormat("in the range %s the step is zero", Quoted(item).c_str()), hint);
  }
  const Wide span = stop.units - start.units;
  if ((span > 0 && step.units < 0) || (span < 0 && step.units > 0)) {
    throw UsageError(
        console::LocalizedFormat("in the range %s the step leads away from the end",
                                 Quoted(item).c_str()),
        console::Localized("a falling series has a negative step, for example 8:4:-0.5"));
  }
  const Wide count = span / step.units + 1;
  if (count > static_cast<Wide>(kMaxListValues)) {
    throw UsageError(console::LocalizedFormat("the range %s gives more than %zu values",
                                              Quoted(item).c_str(), kMaxListValues));
  }
  std::vector<std::string> values;
  for (Wide k = 0; k < count; ++k) {
    const std::string text = ToText({start.units + k * step.units, scale});
    if (NumberTextProblem(text)) {
      throw UsageError(console::LocalizedFormat(
          "the range %s gives the value %s, longer than %d digits", Quoted(item).c_str(),
          Quoted(text).c_str(), static_cast<int>(textio::kMaxNumberDigits)));
    }
    values.push_back(text);
  }
  return values;
}

}  // namespace

std::optional<std::string> NumberTextProblem(std::string_view text) {
  const std::string expected =
      console::Localized("expected a number, for example 7.3, -5 or 1.5E-4");
  if (text.empty()) return console::Localized("empty value, ") + expected;
  if (text.size() > kMaxAnswerLength) {
    return console::LocalizedFormat("longer than %d characters",
                                    static_cast<int>(kMaxAnswerLength));
  }
  switch (textio::ReadWholeNumber(text).fault) {
    case textio::NumberFault::kNone:
      return std::nullopt;
    case textio::NumberFault::kNotANumber:
      return expected;
    case textio::NumberFault::kExponentWithoutDigits:
      return console::Localized("the exponent has no digits, ") + expected;
    case textio::NumberFault::kTooManyDigits:
    case textio::NumberFault::kOutOfRange:
      break;
  }
  // The answer syntax gives 0 for these, which the text does not say.
  return console::LocalizedFormat(
      "cannot be read as a dialog answer: more than %d digits or an exponent beyond ±306",
      static_cast<int>(textio::kMaxNumberDigits));
}

std::vector<std::string> ExpandValueList(std::string_view list) {
  const std::string hint = console::Localized("example: close=5,7.3 or close=4:8:0.5");
  if (list.empty()) throw UsageError(console::Localized("empty list of values"), hint);
  std::vector<std::string> values;
  std::set<std::string, std::less<>> seen;
  for (size_t from = 0;;) {
    const size_t comma = list.find(',', from);
    const std::string_view item =
        list.substr(from, comma == std::string_view::npos ? comma : comma - from);
    if (item.empty()) {
      throw UsageError(
          console::LocalizedFormat("in the list %s an empty value", Quoted(list).c_str()), hint);
    }
    std::vector<std::string> expanded;
    if (item.find(':') != std::string_view::npos) {
      expanded = ExpandRange(item, list);
    } else {
      CheckNumber(item, list);
      expanded.emplace_back(item);
    }
    for (std::string& value : expanded) {
      if (!seen.insert(value).second) {
        throw UsageError(console::LocalizedFormat("in the list %s the value %s comes twice",
                                                  Quoted(list).c_str(), Quoted(value).c_str()));
      }
      if (values.size() == kMaxListValues) {
        throw UsageError(console::LocalizedFormat("in the list %s more than %zu values",
                                                  Quoted(list).c_str(), kMaxListValues));
      }
      values.push_back(std::move(value));
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return values;
}

std::vector<std::string> ExpandWordList(std::string_view list) {
  const std::string hint = console::Localized("example: engine=lumped,moc");
  if (list.empty()) throw UsageError(console::Localized("empty list of values"), hint);
  std::vector<std::string> values;
  for (size_t from = 0;;) {
    const size_t comma = list.find(',', from);
    const std::string_view item =
        list.substr(from, comma == std::string_view::npos ? comma : comma - from);
    if (item.empty()) {
      throw UsageError(
          console::LocalizedFormat("in the list %s an empty value", Quoted(list).c_str()), hint);
    }
    if (std::find(values.begin(), values.end(), item) != values.end()) {
      throw UsageError(console::LocalizedFormat("in the list %s the value %s comes twice",
                                                Quoted(list).c_str(), Quoted(item).c_str()));
    }
    values.emplace_back(item);
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return values;
}

}  // namespace batch
