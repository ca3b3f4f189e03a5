// Detecting a text's encoding as the intake does, and decoding it for display
// with its ill-formed bytes either replaced or written out. The decodes are
// checked against the system's iconv program, which nobody here wrote.

#include "text_encoding.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// 「日付」 in Shift_JIS and in EUC-JP.
const std::string kHidukeSjis = "\x93\xFA\x95\x74";
const std::string kHidukeEuc = "\xC6\xFC\xC9\xD5";
const std::string kHidukeUtf8 = "\xE6\x97\xA5\xE4\xBB\x98";

TEST(TextEncoding, DetectsAsTheIntakeDoes) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    EncodingSource source;
    std::size_t bom;
  };
  const Case cases[] = {
      {"", TextEncoding::kUtf8, EncodingSource::kFallback, 0},
      {"plain\n", TextEncoding::kUtf8, EncodingSource::kValidUtf8, 0},
      {kHidukeUtf8 + "\n", TextEncoding::kUtf8, EncodingSource::kValidUtf8, 0},
      {"\xEF\xBB\xBF"
       "a",
       TextEncoding::kUtf8, EncodingSource::kBom, 3},
      {"\xFF\xFE"
       "a\0",
       TextEncoding::kUtf16Le, EncodingSource::kBom, 2},
      {"\xFE\xFF\0a", TextEncoding::kUtf16Be, EncodingSource::kBom, 2},
      {kHidukeSjis + "\n", TextEncoding::kShiftJis, EncodingSource::kHeuristic, 0},
      // Half-width katakana is single-byte Shift_JIS, never EUC-JP alone.
      {"\xB1\n", TextEncoding::kShiftJis, EncodingSource::kHeuristic, 0},
      {kHidukeEuc + "\n", TextEncoding::kEucJp, EncodingSource::kHeuristic, 0},
      // Plausible in both with equal counts: Shift_JIS.
      {"\xE0\xA1\n", TextEncoding::kShiftJis, EncodingSource::kHeuristic, 0},
      // Latin-1 and stray bytes are valid in none.
      {"caf\xE9\n", TextEncoding::kBytes, EncodingSource::kFallback, 0},
      {"a\xFF\n", TextEncoding::kBytes, EncodingSource::kFallback, 0},
      // A lead byte at the very end leaves Shift_JIS unfinished.
      {"abc\x93", TextEncoding::kBytes, EncodingSource::kFallback, 0},
  };
  for (const Case& c : cases) {
    const EncodingGuess guess = detect_encoding(c.bytes);
    EXPECT_EQ(guess.encoding, c.encoding) << testing::PrintToString(c.bytes);
    EXPECT_EQ(guess.source, c.source) << testing::PrintToString(c.bytes);
    EXPECT_EQ(guess.bom_length, c.bom) << testing::PrintToString(c.bytes);
  }
}

TEST(TextEncoding, OnlyTheSniffWindowDecidesTheJapaneseEncodings) {
  // Past the window a byte that is impossible in Shift_JIS changes nothing;
  // a character starting just inside it is read in full.
  std::string bytes(kSniffWindowBytes - 1, 'a');
  bytes += kHidukeSjis + "\xFF";
  EXPECT_EQ(detect_encoding(bytes).encoding, TextEncoding::kShiftJis);
  EXPECT_FALSE(DisplayDecoder(TextEncoding::kShiftJis).exact(bytes));
}

TEST(TextEncoding, NamesAndLabels) {
  EXPECT_STREQ(encoding_id(TextEncoding::kShiftJis), "shift_jis");
  EXPECT_STREQ(encoding_id(TextEncoding::kBytes), "bytes");
  EXPECT_STREQ(encoding_label(TextEncoding::kUtf16Le), "UTF-16 LE");
  EXPECT_STREQ(encoding_label(TextEncoding::kBytes), "バイト列");
  EXPECT_STREQ(encoding_source_id(EncodingSource::kValidUtf8), "valid-utf8");
}

TEST(TextEncoding, DecodesEachEncodingAndSaysWhetherItWasExact) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    std::string replaced, escaped;
    bool exact;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", TextEncoding::kUtf8, "caf\xC3\xA9", "caf\xC3\xA9", true},
      {"\xB1", TextEncoding::kBytes, kFffd, "\\xB1", false},
      {"caf\xE9", TextEncoding::kBytes, "caf" + kFffd, "caf\\xE9", false},
      // One replacement for a truncated sequence, but every byte written out.
      {"a\xE6\x97z", TextEncoding::kUtf8, "a" + kFffd + "z", "a\\xE6\\x97z", false},
      {kHidukeSjis, TextEncoding::kShiftJis, kHidukeUtf8, kHidukeUtf8, true},
      {kHidukeEuc, TextEncoding::kEucJp, kHidukeUtf8, kHidukeUtf8, true},
      {"\xB1", TextEncoding::kShiftJis, "\xEF\xBD\xB1", "\xEF\xBD\xB1", true},  // ｱ
      {"a\xFF"
       "b",
       TextEncoding::kShiftJis, "a" + kFffd + "b", "a\\xFFb", false},
      {"\x93", TextEncoding::kShiftJis, kFffd, "\\x93", false},  // cut off at the end
      {std::string("a\0\x3D\xD8\0\xDE", 6), TextEncoding::kUtf16Le, "a\xF0\x9F\x98\x80",
       "a\xF0\x9F\x98\x80", true},
      {std::string("\0a\xD8\x3D", 4), TextEncoding::kUtf16Be, "a" + kFffd, "a\\xD8\\x3D", false},
      {std::string("\0a\0", 3), TextEncoding::kUtf16Be, "a" + kFffd, "a\\x00", false},
  };
  for (const Case& c : cases) {
    const DisplayText replaced = decode_for_display(c.bytes, c.encoding, InvalidBytes::kReplace);
    const DisplayText escaped = decode_for_display(c.bytes, c.encoding, InvalidBytes::kEscape);
    EXPECT_EQ(replaced.text, c.replaced) << testing::PrintToString(c.bytes);
    EXPECT_EQ(escaped.text, c.escaped) << testing::PrintToString(c.bytes);
    EXPECT_EQ(replaced.exact, c.exact) << testing::PrintToString(c.bytes);
    EXPECT_EQ(escaped.exact, c.exact) << testing::PrintToString(c.bytes);
    EXPECT_EQ(DisplayDecoder(c.encoding).exact(c.bytes), c.exact)
        << testing::PrintToString(c.bytes);
  }
}

TEST(TextEncoding, MarksWhereTheStandInsAre) {
  const DisplayText out =
      decode_for_display("a\xB1\xB2z\xFF", TextEncoding::kBytes, InvalidBytes::kEscape);
  EXPECT_EQ(out.text, "a\\xB1\\xB2z\\xFF");
  ASSERT_EQ(out.invalid.size(), 2u);
  EXPECT_EQ(out.invalid[0], (ByteSpan{1, 9}));  // adjacent bytes form one span
  EXPECT_EQ(out.invalid[1], (ByteSpan{10, 14}));
}

TEST(TextEncoding, OneDecoderServesManyPieces) {
  DisplayDecoder decoder(TextEncoding::kShiftJis);
  DisplayText out;
  decoder.decode("\x93", InvalidBytes::kEscape, &out);  // leaves nothing pending behind
  EXPECT_FALSE(out.exact);
  decoder.decode(kHidukeSjis, InvalidBytes::kEscape, &out);
  EXPECT_EQ(out.text, kHidukeUtf8);
  EXPECT_TRUE(out.exact);
  EXPECT_TRUE(out.invalid.empty());
}

std::string run_iconv(const std::string& from, const std::string& bytes) {
  const test::fs::path dir = test::fs::temp_directory_path() / "kelvorin-encoding-test";
  test::fs::create_directories(dir);
  test::write_file(dir / "in", bytes);
  const std::string command = "iconv -f " + from + " -t UTF-8 '" + (dir / "in").string() + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

TEST(TextEncoding, JapaneseDecodesAgreeWithIconv) {
  // Every two-byte code of the first rows of JIS X 0208 and the vendor rows.
  std::string sjis, euc;
  for (unsigned lead : {0x81u, 0x82u, 0x83u, 0x87u, 0x88u, 0x93u, 0xE0u, 0xEDu, 0xFAu}) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      sjis += static_cast<char>(lead);
      sjis += static_cast<char>(trail);
    }
    sjis += '\n';
  }
  for (unsigned lead : {0xA1u, 0xA4u, 0xA5u, 0xB0u, 0xC6u, 0xF4u}) {
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      euc += static_cast<char>(lead);
      euc += static_cast<char>(trail);
    }
    euc += '\n';
  }
  // Drop the codes iconv itself refuses, so the whole text is its oracle.
  auto keep_valid = [](const std::string& bytes, TextEncoding encoding) {
    std::string out;
    DisplayDecoder decoder(encoding);
    for (std::size_t i = 0; i + 1 < bytes.size();) {
      if (bytes[i] == '\n') {
        out += '\n';
        ++i;
        continue;
      }
      if (decoder.exact(bytes.substr(i, 2))) out += bytes.substr(i, 2);
      i += 2;
    }
    return out;
  };
  sjis = keep_valid(sjis, TextEncoding::kShiftJis);
  euc = keep_valid(euc, TextEncoding::kEucJp);
  ASSERT_GT(sjis.size(), 2000u);
  ASSERT_GT(euc.size(), 800u);
  EXPECT_EQ(decode_for_display(sjis, TextEncoding::kShiftJis).text, run_iconv("CP932", sjis));
  EXPECT_EQ(decode_for_display(euc, TextEncoding::kEucJp).text, run_iconv("EUC-JP-MS", euc));
  EXPECT_EQ(detect_encoding(sjis).encoding, TextEncoding::kShiftJis);
  EXPECT_EQ(detect_encoding(euc).encoding, TextEncoding::kEucJp);
}

TEST(TextEncoding, TheQuickExactnessCheckAgreesWithTheConverter) {
  // Random texts of Japanese-looking bytes: the check by character tables
  // must say exactly what a full conversion says.
  std::uint64_t state = 20270103;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  for (TextEncoding encoding : {TextEncoding::kShiftJis, TextEncoding::kEucJp}) {
    DisplayDecoder decoder(encoding);
    int exact = 0;
    for (int round = 0; round < 4000; ++round) {
      std::string bytes;
      const unsigned length = 1 + next() % 12;
      for (unsigned k = 0; k < length; ++k) {
        const unsigned roll = next() % 8;
        bytes += static_cast<char>(roll == 0 ? 'a' : roll == 1 ? 0x8F : 0x80 + next() % 128);
      }
      DisplayText full;
      decoder.decode(bytes, InvalidBytes::kReplace, &full);
      EXPECT_EQ(decoder.exact(bytes), full.exact) << testing::PrintToString(bytes);
      exact += full.exact;
    }
    EXPECT_GT(exact, 100);  // both answers occur
  }
}

}  // namespace
}  // namespace kelvorin::engine
