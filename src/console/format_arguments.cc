#include "console/format_arguments.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace console {
namespace {

// The type printf reads for one argument: the length modifier (q written as ll, Z as z) and the
// conversion's class, "d" for %d and %i, "u" for %o %u %x %X, "f" for the floating conversions.
using ArgumentType = std::string;

// A wider field or a longer precision than any message needs would only make printf write, or
// LocalizedFormat allocate, without end; a larger argument position than this is no message's.
constexpr int kLargestNumber = 999;

// Every type that a conversion of printf reads, named as ArgumentType names it.
constexpr std::string_view kTypes[] = {
    "d", "hhd", "hd", "ld", "lld", "jd", "zd", "td",  // %d %i
    "u", "hhu", "hu", "lu", "llu", "ju", "zu", "tu",  // %o %u %x %X
    "f", "Lf",                                        // %f %F %e %E %g %G %a %A
    "c", "lc",  "s",  "ls", "p",
};

// The class of a conversion letter, or '?' for one that reads no argument of a message: %n
// writes through its argument, %m and the C library's other extensions are no conversion of ours.
char ClassOf(char letter) {
  switch (letter) {
    case 'd':
    case 'i':
      return 'd';
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      return 'u';
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return 'f';
    case 'c':
    case 's':
    case 'p':
      return letter;
    default:
      return '?';
  }
}

// One argument read by a conversion: its position from 1 in the positional forms, 0 in the plain
// ones, where arguments are read in order.
struct Read {
  int position;
  ArgumentType type;
};

class FormatReader {
 public:
  explicit FormatReader(std::string_view format) : format_(format) {}

  // The types of the arguments the format reads, in the order of the argument list; nullopt for a
  // format that is not safe to give to printf.
  std::optional<std::vector<ArgumentType>> Arguments() {
    while (at_ < format_.size()) {
      if (format_[at_++] != '%') continue;
      if (Next('%')) continue;
      if (!Conversion()) return std::nullopt;
    }
    return InArgumentOrder();
  }

 private:
  bool Next(char c) {
    if (at_ >= format_.size() || format_[at_] != c) return false;
    ++at_;
    return true;
  }

  // A run of digits as a number (kLargestNumber + 1 if larger); -1 if there is none.
  int Digits() {
    int number = -1;
    while (at_ < format_.size() && format_[at_] >= '0' && format_[at_] <= '9') {
      number =
          std::min((number < 0 ? 0 : number) * 10 + (format_[at_++] - '0'), kLargestNumber + 1);
    }
    return number;
  }

  // "N$" if it is there: the position N; 0 (and nothing read) if it is not; -1 if N is no position.
  int Position() {
    const size_t start = at_;
    const int number = Digits();
    if (number >= 0 && Next('$')) return number >= 1 && number <= kLargestNumber ? number : -1;
    at_ = start;
    return 0;
  }

  // A width or a precision: digits, or `*` (an int argument, at "*N$" in the positional forms).
  bool Field() {
    if (!Next('*')) return Digits() <= kLargestNumber;
    const int position = Position();
    if (position < 0) return false;
    reads_.push_back({position, "d"});
    return true;
  }

  bool Conversion() {
    const int position = Position();
    if (position < 0) return false;
    while (at_ < format_.size() &&
           std::string_view("-+ #0'I").find(format_[at_]) != std::string_view::npos) {
      ++at_;
    }
    if (!Field()) return false;
    if (Next('.') && !Field()) return false;
    std::string_view length;
    for (std::string_view modifier : {"hh", "h", "ll", "l", "L", "q", "j", "z", "Z", "t"}) {
      if (format_.substr(at_).starts_with(modifier)) {
        length = modifier == "q" ? "ll" : modifier == "Z" ? "z" : modifier;
        at_ += modifier.size();
        break;
      }
    }
    if (at_ >= format_.size()) return false;
    char letter = format_[at_++];
    if ((letter == 'C' || letter == 'S') && length.empty()) {
      length = "l";
      letter = letter == 'C' ? 'c' : 's';
    }
    const ArgumentType type = std::string(length) + ClassOf(letter);
    if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) return false;
    reads_.push_back({position, type});
    return true;
  }

  std::optional<std::vector<ArgumentType>> InArgumentOrder() const {
    std::vector<ArgumentType> types;
    for (const Read& read : reads_) {
      if ((read.position == 0) != (reads_.front().position == 0)) return std::nullopt;
      if (read.position == 0) {
        types.push_back(read.type);
        continue;
      }
      if (types.size() < static_cast<size_t>(read.position)) types.resize(read.position);
      ArgumentType& type = types[read.position - 1];
      if (!type.empty() && type != read.type) return std::nullopt;
      type = read.type;
    }
    for (const ArgumentType& type : types) {
      if (type.empty()) return std::nullopt;
    }
    return types;
  }

  std::string_view format_;
  size_t at_ = 0;
  std::vector<Read> reads_;
};

}  // namespace

bool TakesSameArguments(std::string_view english, std::string_view translation) {
  const std::optional<std::vector<ArgumentType>> read = FormatReader(english).Arguments();
  return read && read == FormatReader(translation).Arguments();
}

}  // namespace console
