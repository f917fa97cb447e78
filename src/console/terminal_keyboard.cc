// Terminal keyboard: poll, read, decode; the poll timeout tells a lone Esc from a sequence.
#include "console/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/error.h"

namespace console {

Key TerminalKeyboard::ReadKey() {
  while (keys_.empty()) {
    if (ended_ || !ReadMore()) {
      ended_ = true;
      if (keys_.empty()) return Key{KeyKind::kEndOfInput};
    }
  }
  const Key key = keys_.front();
  keys_.pop_front();
  if (key.kind == KeyKind::kEndOfInput) {
    // Ctrl+D: what was typed after it is not read, as after the end of a file.
    ended_ = true;
    keys_.clear();
  }
  return key;
}

bool TerminalKeyboard::ReadMore() {
  int timeout_ms = -1;
  if (decoder_.waiting_for_timeout()) {
    const auto waited = std::chrono::steady_clock::now() - last_byte_;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(KeyDecoder::kEscapeTimeout - waited);
    timeout_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  pollfd request{fd_, POLLIN, 0};
  const int ready = poll(&request, 1, timeout_ms);
  if (ready < 0) {
    // A signal came: after Ctrl+Z and fg the answer's screen must be drawn again, which the
    // editor does for any key, ignored ones included.
    if (errno == EINTR) keys_.push_back(Key{KeyKind::kIgnored});
    if (errno == EINTR || errno == EAGAIN) return true;
    throw Error(std::string("ошибка чтения с клавиатуры: ") + std::strerror(errno));
  }
  if (ready == 0) {
    for (const Key& key : decoder_.Timeout()) keys_.push_back(key);
    return true;
  }
  // A hang-up may still leave bytes to read; read() tells when they are gone.
  unsigned char buffer[256];
  const ssize_t count = read(fd_, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (count <= 0) {
    // End of file, or EIO from a terminal that has gone: an unfinished Esc still counts.
    for (const Key& key : decoder_.Timeout()) keys_.push_back(key);
    return false;
  }
  for (ssize_t i = 0; i < count; ++i) {
    for (const Key& key : decoder_.Feed(buffer[i])) keys_.push_back(key);
  }
  last_byte_ = std::chrono::steady_clock::now();
  return true;
}

}  // namespace console
