// Picture formatting with "#" and ".": right-aligned fixed decimals, rounded half up by the
// first dropped digit of the free form; a value too wide for the picture takes the overflow
// form "%" + free form.
#pragma once

#include <string_view>

#include "model/extended.h"
#include "textio/number_text.h"

namespace textio {

using pipesurge::Ext;

// A picture of L "#" before the point and R after it, both at least 1: Picture("#####.##").
struct Picture {
  int before = 0;
  int after = 0;

  consteval Picture(const char* text) {
    std::string_view s(text);
    const size_t point = s.find('.');
    if (point == std::string_view::npos || point == 0 || point + 1 == s.size()) {
      throw "a picture needs digits on both sides of one point";
    }
    for (size_t i = 0; i < s.size(); ++i) {
      if (i != point && s[i] != '#') throw "a picture is made of # and one .";
    }
    if (s.size() > NumberText::kCapacity) throw "a picture wider than a number text";
    before = static_cast<int>(point);
    after = static_cast<int>(s.size() - point - 1);
  }
  int width() const { return before + 1 + after; }
};

NumberText FormatPicture(Ext value, Picture picture);

}  // namespace textio
