#include "console/piped_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console_fakes.h"

namespace console {
namespace {

constexpr Key kEnter{KeyKind::kEnter};
constexpr Key kIgn{KeyKind::kIgnored};
constexpr Key kEnd{KeyKind::kEndOfInput};
constexpr Key Ch(uint8_t byte) { return Key{KeyKind::kCharacter, byte}; }

// Every key up to the end of input, and one call more.
std::vector<Key> KeysOf(Keyboard& keyboard) {
  std::vector<Key> keys;
  do keys.push_back(keyboard.ReadKey());
  while (keys.back() != kEnd);
  keys.push_back(keyboard.ReadKey());
  return keys;
}

TEST(PipedKeyboardTest, LinesBecomeTypedAnswers) {
  struct Case {
    std::string input;
    std::vector<Key> keys;
  } cases[] = {
      {"", {kEnd, kEnd}},
      {"12\n\n", {Ch('1'), Ch('2'), kEnter, kEnter, kEnd, kEnd}},
      {"5\r\n", {Ch('5'), kEnter, kEnd, kEnd}},                          // CR LF line ends
      {"7", {Ch('7'), kEnter, kEnd, kEnd}},                              // no last line feed
      {"1\r2\r", {Ch('1'), kIgn, Ch('2'), kIgn, kEnter, kEnd, kEnd}},    // a CR alone: no line end
      {"\xD0\xAF\xE2\x82\xAC\n", {Ch(0x9F), kIgn, kEnter, kEnd, kEnd}},  // Я, and € has no glyph
      {"a\x08\x1B[D\t\n", {Ch('a'), kIgn, kIgn, Ch('['), Ch('D'), kIgn, kEnter, kEnd, kEnd}},
      {"\xD0\n\xD0", {kIgn, kEnter, kIgn, kEnter, kEnd, kEnd}},  // characters cut short
  };
  for (const Case& c : cases) {
    PipedKeyboard keyboard(c.input);
    EXPECT_EQ(KeysOf(keyboard), c.keys) << testing::PrintToString(c.input);
  }
}

TEST(PipedKeyboardTest, ReadsAPipeAcrossItsBuffer) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A character split over two reads of the keyboard's buffer, and a CR LF split likewise.
  const std::string input = std::string(4095, '1') + "\xD0\xAF" + std::string(4094, '2') + "\r\n";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fds[1]);
  PipedKeyboard keyboard(fds[0]);
  std::vector<Key> expected(4095, Ch('1'));
  expected.push_back(Ch(0x9F));
  expected.insert(expected.end(), 4094, Ch('2'));
  expected.insert(expected.end(), {kEnter, kEnd, kEnd});
  EXPECT_EQ(KeysOf(keyboard), expected);
  close(fds[0]);
}

}  // namespace
}  // namespace console
