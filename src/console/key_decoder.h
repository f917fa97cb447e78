// Turns the bytes a keyboard delivers into keys: UTF-8 characters as CP866 bytes, Enter,
// Backspace, Esc and the Left arrow, Ctrl+D as the end of input; every other key and escape
// sequence is swallowed whole.
// Pure: the caller reads the bytes and tells it when a lone Esc has waited long enough.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "console/keyboard.h"
#include "console/utf8.h"

namespace console {

// The keys one byte completes: usually one, at most two (a broken sequence that is dropped, then
// the byte that broke it); room for one more keeps a caller's own key safe.
class Keys {
 public:
  void Push(Key key) { keys_[size_++] = key; }
  const Key* begin() const { return keys_.data(); }
  const Key* end() const { return keys_.data() + size_; }
  int size() const { return size_; }

 private:
  std::array<Key, 3> keys_{};
  int size_ = 0;
};

// UTF-8 to CP866, one byte at a time. A character without a CP866 glyph, and a malformed
// sequence, come out as kIgnored.
class CharacterDecoder {
 public:
  // Takes a byte of 0x20 or above (not 0x7F): the control bytes are the caller's.
  Keys Feed(uint8_t byte);
  // The bytes of an unfinished sequence are dropped (as kIgnored, if there were any).
  Keys Abandon();

 private:
  Utf8Decoder utf8_;
};

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of an escape sequence before it counts as the Esc key.
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};

  Keys Feed(uint8_t byte);
  // Nothing came within kEscapeTimeout after the last byte: a lone Esc is the Esc key, an
  // unfinished escape sequence is dropped.
  Keys Timeout();
  // True while Timeout() would decide something: an Esc or escape sequence is unfinished.
  bool waiting_for_timeout() const { return state_ != State::kGround; }

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,    // after Esc
    kCsi,       // after Esc [
    kCsiLinux,  // after Esc [ [: the Linux console's function keys, one more byte
    kSs3,       // after Esc O
  };

  Keys FeedGround(uint8_t byte);

  State state_ = State::kGround;
  bool csi_plain_ = true;  // no parameter or intermediate byte so far
  bool after_cr_ = false;
  CharacterDecoder characters_;
};

}  // namespace console
