/*
 * Checks UTF-8 decoding, validation and white-space trimming against fixed tables and a slow
 * reference decoder built here. well_formed decodes a sequence and re-encodes it,
 * begins_some_sequence tries the possible endings of a prefix, and reference_decode uses both to
 * decide where each U+FFFD goes. The reference calls none of the functions under test, so a
 * mistake in them cannot also shape the expected value. Two randomized tests compare against it;
 * the others spell out their results.
 */
#include "git_text.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace kelvorin::engine {
namespace {

// A scalar value has exactly one encoding, so a byte sequence is well-formed
// when re-encoding its bit-wise decoding gives the same bytes back.
std::string encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Looks at the high bits alone, so C0, C1 and F5 to F7 get a length although no well-formed
// sequence starts with them; well_formed turns those down. Zero means a continuation byte or F8
// and above.
std::size_t length_from_lead(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b >> 5) == 0x6) return 2;
  if ((b >> 4) == 0xE) return 3;
  if ((b >> 3) == 0x1E) return 4;
  return 0;
}

// Top bits of the continuation bytes are masked off unchecked, and the final comparison catches
// bad ones: C3 29 decodes to U+00E9, which re-encodes as C3 A9. Overlong C0 AF fails there too, as
// U+002F encodes to one byte. An empty string fails the length test, since s[0] reads as NUL with
// length 1.
bool well_formed(const std::string& s) {
  std::size_t n = length_from_lead(static_cast<unsigned char>(s[0]));
  if (n == 0 || n != s.size()) return false;
  char32_t c = static_cast<unsigned char>(s[0]) & (n == 1 ? 0x7F : 0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  bool scalar = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
  return scalar && encode(c) == s;
}

// Whether some well-formed sequence begins with `p`, by trying every ending.
bool begins_some_sequence(const std::string& p) {
  // Kept across calls because the random tests ask about the same short prefixes repeatedly, and a
  // miss may try thousands of candidates.
  static std::map<std::string, bool> memo;
  if (auto it = memo.find(p); it != memo.end()) return it->second;
  std::size_t n = length_from_lead(static_cast<unsigned char>(p[0]));
  bool found = false;
  // The size test guards the subtraction below, which would wrap around for a prefix longer than
  // its lead byte allows. With nothing missing, the single combination tests p itself.
  if (n != 0 && p.size() <= n) {
    std::size_t missing = n - p.size();
    std::size_t combinations = std::size_t{1} << (6 * missing);
    for (std::size_t k = 0; k < combinations && !found; ++k) {
      std::string candidate = p;
      for (std::size_t m = 0; m < missing; ++m) {
        candidate += static_cast<char>(0x80 | ((k >> (6 * m)) & 0x3F));
      }
      found = well_formed(candidate);
    }
  }
  return memo[p] = found;
}

// One U+FFFD for each maximal prefix of a sequence that cannot be completed.
std::string reference_decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = length_from_lead(static_cast<unsigned char>(s[i]));
    if (n != 0 && i + n <= s.size() && well_formed(s.substr(i, n))) {
      out += s.substr(i, n);
      i += n;
      continue;
    }
    std::size_t take = 1;
    // Three bytes suffice, as an unfinished prefix is shorter than the longest sequence of four.
    // F1 80 80 before E1 is taken whole for one U+FFFD, whereas ED A0 begins nothing, so ED is
    // replaced alone.
    for (std::size_t k = 2; k <= 3 && i + k <= s.size(); ++k) {
      if (begins_some_sequence(s.substr(i, k))) take = k;
    }
    out += "\xEF\xBF\xBD";
    i += take;
  }
  return out;
}

TEST(GitText, IllFormedBytesAreReplacedOncePerMaximalSubpart) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string r = "\xEF\xBF\xBD";
  // In the long case F1 80 80, E1 80 and C2 give one replacement each, while the later 80 and 80
  // BF give one per byte. Its b, c and d are written in hex because as letters they would extend
  // the escape before them.
  const Case cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"日本語のコミット", "日本語のコミット"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      // The example of the Unicode Standard's recommended practice.
      {"a\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + r + r + r + "b" + r + "c" + r + r + "d"},
      {"\xC0\xAF", r + r},                  // overlong
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"ok\xE3\x81", "ok" + r},             // cut short at the end
      {"\xFF\xFE", r + r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text) << c.bytes;
  }
}

TEST(GitText, DecodingAgreesWithABruteForceReferenceOnRandomBytes) {
  // Mostly the edges of the lead and continuation ranges, such as 9F and A0, which decide whether
  // ED or E0 can go on; evenly drawn bytes would seldom combine them.
  const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                       0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                       0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> length(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(interesting) - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (std::size_t n = length(rng); n > 0; --n)
      bytes += static_cast<char>(interesting[pick(rng)]);
    std::string expected = reference_decode(bytes);
    ASSERT_EQ(decode_utf8_lossy(bytes), expected) << testing::PrintToString(bytes);
    ASSERT_EQ(is_valid_utf8(bytes), expected == bytes) << testing::PrintToString(bytes);
  }
}

// The scan takes eight ASCII bytes at a time: ill-formed bytes are placed at
// every offset around and inside such runs, and each answer is checked
// against the brute-force reference.
TEST(GitText, LongTextsDecodeLikeTheReferenceWhereverTheBadBytesFall) {
  // The ASCII pieces shift what follows to different offsets within a run of eight. Neighbours may
  // also join: E3 81 followed by 80 becomes a complete character, so a piece is not ill-formed by
  // itself.
  const std::string pieces[] = {"abcdefgh", "abc",
                                "x",        "\xE6\x97\xA5",
                                "\xC3",     "\xE3\x81",
                                "\xFF",     "\xF0\x9F\x98\x80",
                                "\x80",     "0123456789abcdef"};
  std::mt19937 rng(20261230);
  std::uniform_int_distribution<std::size_t> count(0, 14);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    for (std::size_t n = count(rng); n > 0; --n) bytes += pieces[pick(rng)];
    const std::string expected = reference_decode(bytes);
    ASSERT_EQ(decode_utf8_lossy(bytes), expected) << testing::PrintToString(bytes);
    ASSERT_EQ(ensure_utf8(bytes), expected) << testing::PrintToString(bytes);
    ASSERT_EQ(is_valid_utf8(bytes), expected == bytes) << testing::PrintToString(bytes);
    const std::size_t prefix = well_formed_prefix(bytes);
    ASSERT_TRUE(is_valid_utf8(std::string_view(bytes).substr(0, prefix)));
    if (prefix < bytes.size()) {
      // Fixes the prefix from the other side: a replacement must follow it at once, so it cannot
      // stop early. No piece contains EF, so that U+FFFD cannot come from the input.
      ASSERT_EQ(expected.compare(0, prefix + 3, bytes.substr(0, prefix) + "\xEF\xBF\xBD"), 0)
          << testing::PrintToString(bytes);
    }
  }
}

TEST(GitText, WellFormedTextKeepsItsStorage) {
  std::string text(1 << 20, 'a');
  text += "日本語";
  // Taken after the append, which may reallocate. The text is far too long for a string's inline
  // buffer, so an equal pointer later proves the bytes were moved, not copied.
  const char* storage = text.data();
  std::string same = ensure_utf8(std::move(text));
  EXPECT_EQ(same.data(), storage);
  EXPECT_EQ(same.size(), (1u << 20) + 9);
}

TEST(GitText, TrimmingRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  // Multi-byte characters must be matched whole: U+200A (E2 80 8A) is trimmed and U+200B (E2 80
  // 8B) stays, though they differ only in the last byte.
  const Case cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"\n fatal: not a git repository \n", "fatal: not a git repository"},
      {"\xE3\x80\x80"
       "main"
       "\xC2\xA0\xE2\x80\xA8",
       "main"},  // U+3000, U+00A0, U+2028
      {"\xC2\x85"
       "x"
       "\xE2\x80\x8A",
       "x"},                               // U+0085, U+200A
      {"\x1Fx\x1E", "\x1Fx\x1E"},          // separators are not White_Space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // U+200B is not either
      {" a b ", "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_white_space(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace kelvorin::engine
