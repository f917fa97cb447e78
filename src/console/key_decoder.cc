// The key decoder: UTF-8 characters, the editing keys and escape sequences.
#include "console/key_decoder.h"

#include "console/cp866.h"

namespace console {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlD = 0x04;

Keys One(KeyKind kind, uint8_t byte = 0) {
  Keys keys;
  keys.Push(Key{kind, byte});
  return keys;
}

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

Keys CharacterDecoder::Feed(uint8_t byte) {
  Keys keys;
  Utf8Decoder::Step step = utf8_.Feed(byte);
  if (step == Utf8Decoder::Step::kCutShort) {
    // A sequence cut short: drop it, and the byte starts afresh.
    keys.Push(Key{KeyKind::kIgnored});
    step = utf8_.Feed(byte);
  }
  if (step == Utf8Decoder::Step::kPending) return keys;
  const auto cp866 =
      step == Utf8Decoder::Step::kCharacter ? Cp866FromCodePoint(utf8_.code_point()) : std::nullopt;
  keys.Push(cp866 ? Key{KeyKind::kCharacter, *cp866} : Key{KeyKind::kIgnored});
  return keys;
}

Keys CharacterDecoder::Abandon() {
  Keys keys;
  if (utf8_.Abandon()) keys.Push(Key{KeyKind::kIgnored});
  return keys;
}

Keys KeyDecoder::Feed(uint8_t byte) {
  const bool lf_after_cr = after_cr_ && byte == 0x0A;
  after_cr_ = false;
  switch (state_) {
    case State::kGround:
      if (lf_after_cr) return Keys{};  // CR LF is one Enter
      return FeedGround(byte);
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        csi_plain_ = true;
        return Keys{};
      }
      if (byte == 'O') {
        state_ = State::kSs3;
        csi_plain_ = true;
        return Keys{};
      }
      // Esc Esc: the first was the Esc key, the second may start a sequence.
      if (byte == kEsc) return One(KeyKind::kEscape);
      // Esc and a key together are what a terminal sends for Alt and that key.
      state_ = State::kGround;
      return One(KeyKind::kIgnored);
    case State::kCsi:
    case State::kSs3:
      if (byte >= 0x20 && byte <= 0x3F) {
        // Parameters and intermediates: a Left arrow with modifiers is not the Left arrow.
        csi_plain_ = false;
        return Keys{};
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        if (state_ == State::kCsi && byte == '[' && csi_plain_) {
          state_ = State::kCsiLinux;
          return Keys{};
        }
        const bool left = byte == 'D' && csi_plain_;
        state_ = State::kGround;
        return One(left ? KeyKind::kLeft : KeyKind::kIgnored);
      }
      break;
    case State::kCsiLinux:
      if (byte >= 0x20 && byte <= 0x7E) {
        state_ = State::kGround;
        return One(KeyKind::kIgnored);
      }
      break;
  }
  // A byte that cannot continue the sequence: the sequence is dropped and the byte counts on
  // its own (an Esc starts the next sequence).
  Keys keys = One(KeyKind::kIgnored);
  state_ = State::kGround;
  for (const Key& key : FeedGround(byte)) keys.Push(key);
  return keys;
}

Keys KeyDecoder::FeedGround(uint8_t byte) {
  if (!IsControl(byte)) return characters_.Feed(byte);
  Keys keys = characters_.Abandon();
  switch (byte) {
    case 0x0D:
      after_cr_ = true;
      keys.Push(Key{KeyKind::kEnter});
      break;
    case 0x0A:
      keys.Push(Key{KeyKind::kEnter});
      break;
    case 0x08:
    case 0x7F:
      keys.Push(Key{KeyKind::kBackspace});
      break;
    case kEsc:
      state_ = State::kEscape;
      break;
    case kCtrlD:
      // In raw mode the terminal passes it on instead of ending the input itself.
      keys.Push(Key{KeyKind::kEndOfInput});
      break;
    default:
      keys.Push(Key{KeyKind::kIgnored});
      break;
  }
  return keys;
}

Keys KeyDecoder::Timeout() {
  const State state = state_;
  state_ = State::kGround;
  switch (state) {
    case State::kGround:
      return Keys{};
    case State::kEscape:
      return One(KeyKind::kEscape);
    default:
      return One(KeyKind::kIgnored);
  }
}

}  // namespace console
