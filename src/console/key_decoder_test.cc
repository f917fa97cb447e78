#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console_fakes.h"

namespace console {
namespace {

constexpr Key kEnter{KeyKind::kEnter};
constexpr Key kBack{KeyKind::kBackspace};
constexpr Key kLeft{KeyKind::kLeft};
constexpr Key kEsc{KeyKind::kEscape};
constexpr Key kIgn{KeyKind::kIgnored};
constexpr Key Ch(uint8_t byte) { return Key{KeyKind::kCharacter, byte}; }

// Each chunk arrives at once; a quiet spell longer than the Esc timeout follows it.
std::vector<Key> Decode(const std::vector<std::string>& chunks) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const std::string& chunk : chunks) {
    for (char byte : chunk) {
      for (const Key& key : decoder.Feed(static_cast<uint8_t>(byte))) keys.push_back(key);
    }
    for (const Key& key : decoder.Timeout()) keys.push_back(key);
  }
  return keys;
}

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<Key> keys;
};

class KeyDecoderTest : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTest, DecodesBytesIntoKeys) {
  EXPECT_EQ(Decode(GetParam().chunks), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyDecoderTest,
    testing::Values(
        Case{"PrintableAscii", {"a Z~9"}, {Ch('a'), Ch(' '), Ch('Z'), Ch('~'), Ch('9')}},
        // А (U+0410) is 0x80 in CP866, я (U+044F) 0xEF, Ё (U+0401) 0xF0, NBSP 0xFF.
        Case{"CyrillicUtf8",
             {"\xD0\x90\xD1\x8F\xD0\x81\xC2\xA0"},
             {Ch(0x80), Ch(0xEF), Ch(0xF0), Ch(0xFF)}},
        Case{"Utf8SplitOverReads", {"\xD0", "\x90"}, {Ch(0x80)}},
        Case{"NoCp866Glyph",
             {"\xE2\x82\xAC"
              "x"},
             {kIgn, Ch('x')}},  // €
        // A control picture is shown for 0x01, but typing it does not make a control byte.
        Case{"ControlPictureIsNotTypeable", {"\xE2\x98\xBA"}, {kIgn}},
        Case{"FourByteCharacter",
             {"\xF0\x9F\x98\x80"
              "1"},
             {kIgn, Ch('1')}},
        Case{"OverlongAndStrayBytes",
             {"\xC0\xAF\x80\xFF"
              "a"},
             {kIgn, kIgn, kIgn, kIgn, Ch('a')}},
        Case{"Utf8CutShortByAsciiAndByControl",
             {"\xD0"
              "a\xD0\r"},
             {kIgn, Ch('a'), kIgn, kEnter}},
        Case{"CrLfIsOneEnter", {"1\r\n2"}, {Ch('1'), kEnter, Ch('2')}},
        Case{"CrLfAcrossReads", {"\r", "\n"}, {kEnter}},
        Case{"LoneCrAndLoneLf", {"\r\r\n\n"}, {kEnter, kEnter, kEnter}},
        Case{"LfCrIsTwoEnters", {"\n\r"}, {kEnter, kEnter}},
        Case{"Backspaces", {"\x08\x7F"}, {kBack, kBack}},
        Case{"OtherControlBytes",
             {std::string("\x01\t\x03\x1A\x00", 5)},
             {kIgn, kIgn, kIgn, kIgn, kIgn}},
        // Raw mode leaves Ctrl+D to us: the terminal's end of input.
        Case{"CtrlDEndsTheInput", {"1\x04"}, {Ch('1'), Key{KeyKind::kEndOfInput}}},
        Case{"LoneEscAfterTimeout", {"a\x1B", "b"}, {Ch('a'), kEsc, Ch('b')}},
        Case{"EscEsc", {"\x1B\x1B"}, {kEsc, kEsc}},
        Case{"LeftArrowCsiAndSs3", {"\x1B[D\x1BOD"}, {kLeft, kLeft}},
        Case{"LeftArrowWithModifiersIsNotLeft", {"\x1B[1;5D\x1BO5D"}, {kIgn, kIgn}},
        Case{"OtherArrowsAndKeys",
             {"\x1B[A\x1B[B\x1B[C\x1BOA\x1B[H\x1BOF"},
             {kIgn, kIgn, kIgn, kIgn, kIgn, kIgn}},
        Case{"FunctionKeysWithParameters",
             {"\x1B[15~\x1B[24;2~\x1BOP\x1B[3~x"},
             {kIgn, kIgn, kIgn, kIgn, Ch('x')}},
        Case{"UnknownPrivateSequence", {"\x1B[?1;2$yq"}, {kIgn, Ch('q')}},
        Case{"LinuxConsoleFunctionKey",
             {"\x1B[[A"
              "z"},
             {kIgn, Ch('z')}},
        Case{"AltKey",
             {"\x1B"
              "a"
              "b"},
             {kIgn, Ch('b')}},
        Case{"SequenceBrokenByControlByte", {"\x1B[1\r"}, {kIgn, kEnter}},
        Case{"SequenceBrokenByEsc", {"\x1B[2\x1B[D"}, {kIgn, kLeft}},
        Case{"UnfinishedSequenceDroppedAtTimeout", {"\x1B[12", "D"}, {kIgn, Ch('D')}},
        Case{"LfAfterAnotherKeyIsEnter", {"\r\x1B[A\n"}, {kEnter, kIgn, kEnter}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(KeyDecoderTimeoutTest, WaitsOnlyWhileAnEscapeIsUnfinished) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.waiting_for_timeout());
  decoder.Feed(0xD0);  // half a character: a terminal sends the rest at once, no timer needed
  EXPECT_FALSE(decoder.waiting_for_timeout());
  decoder.Feed(0x90);
  decoder.Feed(0x1B);
  EXPECT_TRUE(decoder.waiting_for_timeout());
  decoder.Feed('[');
  EXPECT_TRUE(decoder.waiting_for_timeout());
  decoder.Feed('D');
  EXPECT_FALSE(decoder.waiting_for_timeout());
}

}  // namespace
}  // namespace console
