// Piped answers: lines of UTF-8 text turned into keys.
#include "console/piped_keyboard.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/error.h"

namespace console {

Key PipedKeyboard::ReadKey() {
  while (next_key_ == keys_.size()) {
    keys_ = Keys{};
    next_key_ = 0;
    if (at_ == buffer_.size() && !Refill()) {
      if (cr_held_) keys_.Push(Key{KeyKind::kIgnored});
      cr_held_ = false;
      for (const Key& key : characters_.Abandon()) keys_.Push(key);
      if (line_open_) keys_.Push(Key{KeyKind::kEnter});
      line_open_ = false;
      if (keys_.size() == 0) return Key{KeyKind::kEndOfInput};
      break;
    }
    Decode(static_cast<uint8_t>(buffer_[at_++]));
  }
  return *(keys_.begin() + next_key_++);
}

void PipedKeyboard::Decode(uint8_t byte) {
  const bool lf_after_cr = cr_held_ && byte == '\n';
  line_open_ = byte != '\n';
  if (cr_held_ && !lf_after_cr) keys_.Push(Key{KeyKind::kIgnored});  // a CR inside a line
  cr_held_ = false;
  if (byte == '\n') {
    for (const Key& key : characters_.Abandon()) keys_.Push(key);
    keys_.Push(Key{KeyKind::kEnter});
  } else if (byte == '\r') {
    for (const Key& key : characters_.Abandon()) keys_.Push(key);
    cr_held_ = true;
  } else if (byte < 0x20 || byte == 0x7F) {
    for (const Key& key : characters_.Abandon()) keys_.Push(key);
    keys_.Push(Key{KeyKind::kIgnored});
  } else {
    for (const Key& key : characters_.Feed(byte)) keys_.Push(key);
  }
}

bool PipedKeyboard::Refill() {
  if (ended_ || fd_ < 0) return false;
  buffer_.resize(4096);
  at_ = 0;
  for (;;) {
    const ssize_t count = read(fd_, buffer_.data(), buffer_.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      buffer_.clear();
      throw Error(std::string("ошибка чтения стандартного ввода: ") + std::strerror(errno));
    }
    buffer_.resize(static_cast<size_t>(count));
    if (count == 0) ended_ = true;
    return count > 0;
  }
}

}  // namespace console
