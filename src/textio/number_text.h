// The text of one formatted number, held in place: formatting allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace textio {

class NumberText {
 public:
  // The longest text is the overflow form of a picture: "%-1.234567890123456E-045 " (25), one
  // more for an extended value's four-digit exponent; pictures are at most this wide.
  static constexpr size_t kCapacity = 32;

  std::string_view view() const { return {bytes_, size_}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  size_t size() const { return size_; }
  const char* data() const { return bytes_; }

  void Append(char c) { bytes_[size_++] = c; }
  void Append(std::string_view text) {
    // One copy, not a byte loop: the size member would be reloaded after every byte store.
    std::memcpy(bytes_ + size_, text.data(), text.size());
    size_ = static_cast<uint8_t>(size_ + text.size());
  }

  // For the formatters, which write in place: sets the size and hands out the whole buffer of
  // kCapacity bytes, filled with blanks.
  char* Blanks(size_t size) {
    std::memset(bytes_, ' ', kCapacity);
    size_ = static_cast<uint8_t>(size);
    return bytes_;
  }

  friend bool operator==(const NumberText& a, std::string_view b) { return a.view() == b; }

 private:
  char bytes_[kCapacity];
  uint8_t size_ = 0;
};

}  // namespace textio
