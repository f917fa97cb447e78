// The 80x25 text screen.
#include "console/screen.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace console {

Screen::Screen() { Clear(); }

void Screen::Clear() {
  Settle();
  if (observer_ != nullptr) observer_->OnBeforeClear(*this);
  const Cell blank{' ', foreground_, background_};
  for (Row& row : rows_) row.fill(blank);
  row_ = 1;
  column_ = 1;
}

void Screen::SetColour(int foreground, int background) {
  Settle();
  foreground_ = static_cast<uint8_t>(foreground & 15);
  background_ = static_cast<uint8_t>(background & 15);
}

void Screen::Locate(int row, int column) {
  Settle();
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns + 1);
}

void Screen::Write(std::string_view bytes) {
  Settle();
  size_t at = 0;
  while (at < bytes.size()) {
    if (column_ > kColumns) NextRow();
    // Copy the run that fits in the current row in one go: the run screen writes thousands of
    // short fields per step.
    const size_t room = static_cast<size_t>(kColumns - column_ + 1);
    const size_t count = std::min(room, bytes.size() - at);
    // Locals: every byte stored may alias the members, which would be read again each time.
    Cell* const cell = &rows_[row_ - 1][column_ - 1];
    const unsigned char* const source = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    const uint32_t colours = uint32_t{foreground_} << 8 | uint32_t{background_} << 16;
    // Sixteen cells at a time: the bytes widened to four bytes each, the colours put in. The
    // last block ends at the last cell and may write again cells just written, with the same
    // bytes: no short tail.
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour_lanes = _mm_set1_epi32(static_cast<int>(colours));
    auto sixteen = [&](size_t k) {
      const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k));
      const __m128i low = _mm_unpacklo_epi8(bytes16, zero);
      const __m128i high = _mm_unpackhi_epi8(bytes16, zero);
      __m128i* const to = reinterpret_cast<__m128i*>(static_cast<void*>(cell + k));
      _mm_storeu_si128(to + 0, _mm_or_si128(_mm_unpacklo_epi16(low, zero), colour_lanes));
      _mm_storeu_si128(to + 1, _mm_or_si128(_mm_unpackhi_epi16(low, zero), colour_lanes));
      _mm_storeu_si128(to + 2, _mm_or_si128(_mm_unpacklo_epi16(high, zero), colour_lanes));
      _mm_storeu_si128(to + 3, _mm_or_si128(_mm_unpackhi_epi16(high, zero), colour_lanes));
    };
    if (count >= 16) {
      for (size_t k = 0; k + 16 < count; k += 16) sixteen(k);
      sixteen(count - 16);
    } else {
      for (size_t k = 0; k < count; ++k) {
        const uint32_t packed = source[k] | colours;  // byte, foreground, background, unused
        std::memcpy(static_cast<void*>(&cell[k]), &packed, sizeof packed);  // trivially copyable
      }
    }
    at += count;
    column_ += static_cast<int>(count);
  }
}

void Screen::LineEnd() {
  Settle();
  NextRow();
}

void Screen::NextRow() {
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  if (observer_ != nullptr) observer_->OnRowScrolledOff(*this);
  std::move(rows_.begin() + 1, rows_.end(), rows_.begin());
  rows_[kRows - 1].fill(Cell{' ', foreground_, background_});
  ++scroll_count_;
}

void Screen::SettleOwed() {
  // Owed no longer before it draws: the drawing's own writes must not settle it again.
  DeferredDrawing* const drawing = owed_.drawing;
  owed_.drawing = nullptr;
  drawing->Draw(*this);
}

std::string Screen::RowBytes(int row) const {
  std::string bytes(kColumns, ' ');
  for (int c = 0; c < kColumns; ++c) bytes[c] = static_cast<char>(rows_[row - 1][c].byte);
  return bytes;
}

}  // namespace console
