// Decoding file bytes, cutting lines, and the whitespace-insensitive key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_index.hpp"
#include "line_interning.hpp"
#include "text_decoding.hpp"

namespace kelvorin::engine {
namespace {

std::string decoded(const std::string& bytes) {
  ByteBuffer buffer;
  EXPECT_TRUE(buffer.append(bytes.data(), bytes.size()));
  DecodedText text;
  EXPECT_TRUE(decode_text(std::move(buffer), CancelToken(), &text));
  return std::string(text.view());
}

const std::string kFffd = "\xEF\xBF\xBD";

TEST(TextDecoding, EachIllFormedPartOfUtf8BecomesOneReplacementCharacter) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xEF\xBB\xBFwith mark", "with mark"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFtwo", "\xEF\xBB\xBFtwo"},  // only the leading mark is skipped
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
      {"a\x80z", "a" + kFffd + "z"},
      {"a\xC3z", "a" + kFffd + "z"},                        // truncated two-byte sequence
      {"a\xE6\x97z", "a" + kFffd + "z"},                    // one part for the truncated three
      {"a\xF0\x9F\x98", "a" + kFffd},                       // truncated at the end
      {"\xC0\xAF", kFffd + kFffd},                          // overlong: lead never valid
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // an encoded surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xE0\x80\x80", kFffd + kFffd + kFffd},              // overlong three-byte form
      {"\xFF\xFEx", ""},  // a UTF-16 mark, then one odd byte, which is dropped
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.bytes), c.text) << c.bytes;
}

TEST(TextDecoding, Utf16IsReadByItsByteOrderMark) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {std::string("\xFF\xFE"
                   "a\0\xE5\x65\n\0",
                   8),
       "a\xE6\x97\xA5\n"},
      {std::string("\xFE\xFF\0a\x65\xE5\0\n", 8), "a\xE6\x97\xA5\n"},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::string("\xFF\xFE\x3D\xD8"
                   "a\0",
                   6),
       kFffd + "a"},  // lone high surrogate
      {std::string("\xFF\xFE\x00\xDE"
                   "a\0",
                   6),
       kFffd + "a"},  // lone low surrogate
      {std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "a"},  // odd trailing byte
      {std::string("\xFE\xFF", 2), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.bytes), c.text);
  EXPECT_EQ(utf8_lossy("na\xFFme"), "na" + kFffd + "me");
}

struct Split {
  std::vector<std::string> lines;
  EolKind eol;
  bool ends_with_break;
  bool no_newline;
};

Split split(const std::string& text) {
  LineIndex index;
  EXPECT_EQ(split_lines(text, 100, CancelToken(), &index), SplitOutcome::kDone);
  Split out{{}, index.eol, index.ends_with_break, index.no_newline_at_end()};
  for (std::size_t k = 0; k < index.count(); ++k) out.lines.emplace_back(line_at(text, index, k));
  return out;
}

TEST(LineIndex, LinesAreCutAtLfCrLfAndLoneCr) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    EolKind eol;
    bool ends_with_break, no_newline;
  };
  const auto none = EolKind::kNone, lf = EolKind::kLf, crlf = EolKind::kCrlf,
             mixed = EolKind::kMixed;
  const Case cases[] = {
      {"", {}, none, true, false},
      {"a", {"a"}, none, false, true},
      {"a\n", {"a"}, lf, true, false},
      {"a\nb", {"a", "b"}, lf, false, true},
      {"a\r\nb\r\n", {"a", "b"}, crlf, true, false},
      {"a\rb\r", {"a", "b"}, mixed, true, false},  // any lone CR is mixed
      {"a\r\nb\n", {"a", "b"}, mixed, true, false},
      {"\n\n", {"", ""}, lf, true, false},
      {"a\r\r\nb", {"a", "", "b"}, mixed, false, true},
      {"a\n\r\n", {"a", ""}, mixed, true, false},
      {"one line that is longer than sixteen bytes\r\nand another one, also long",
       {"one line that is longer than sixteen bytes", "and another one, also long"},
       crlf,
       false,
       true},
  };
  for (const auto& c : cases) {
    Split s = split(c.text);
    EXPECT_EQ(s.lines, c.lines) << c.text;
    EXPECT_EQ(s.eol, c.eol) << c.text;
    EXPECT_EQ(s.ends_with_break, c.ends_with_break) << c.text;
    EXPECT_EQ(s.no_newline, c.no_newline) << c.text;
  }
}

TEST(LineIndex, MoreLinesThanTheLimitAreRefused) {
  LineIndex index;
  EXPECT_EQ(split_lines("a\nb\nc\n", 3, CancelToken(), &index), SplitOutcome::kDone);
  EXPECT_EQ(split_lines("a\nb\nc\nd", 3, CancelToken(), &index), SplitOutcome::kTooManyLines);
  EXPECT_EQ(split_lines("a\nb\nc\nd\n", 3, CancelToken(), &index), SplitOutcome::kTooManyLines);
}

TEST(WhitespaceKey, RunsOfWhitespaceBecomeOneSpaceAndEndsAreTrimmed) {
  struct Case {
    std::string line, key;
  };
  const Case cases[] = {
      {"a b", "a b"},
      {"", ""},
      {"   ", ""},
      {"  a  b  ", "a b"},
      {"a\tb\x0B\x0C"
       "c",
       "a b c"},
      {"a\xC2\xA0"
       "b",
       "a b"},  // U+00A0
      {"a\xE3\x80\x80\xE2\x80\x83"
       "b",
       "a b"},  // U+3000, U+2003
      {"\xEF\xBB\xBF"
       "a",
       "a"},  // U+FEFF
      {"a\xE1\x9A\x80"
       "b\xE2\x81\x9F"
       "c\xE2\x80\xAF"
       "d",
       "a b c d"},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       "a b c"},  // U+2028, U+2029
      {"a\xC2\x85"
       "b",
       "a\xC2\x85"
       "b"},  // U+0085 is not whitespace
      {"a\xE2\x80\x8B"
       "b",
       "a\xE2\x80\x8B"
       "b"},  // U+200B is not either
      {"\xE6\x97\xA5 \xE6\x9C\xAC", "\xE6\x97\xA5 \xE6\x9C\xAC"},
  };
  std::string scratch;
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(whitespace_insensitive_key(c.line, scratch)), c.key) << c.line;
  }
}

TEST(LineInterning, EqualKeysShareAnIdAndWhitespaceCanBeIgnored) {
  const std::string left = "a  b\nsame\nonly left\n";
  const std::string right = "a b\nsame\nonly right\n";
  LineIndex li, ri;
  ASSERT_EQ(split_lines(left, 10, CancelToken(), &li), SplitOutcome::kDone);
  ASSERT_EQ(split_lines(right, 10, CancelToken(), &ri), SplitOutcome::kDone);
  InternedLines exact = intern_lines(left, li, right, ri, false, CancelToken());
  EXPECT_NE(exact.left[0], exact.right[0]);
  EXPECT_EQ(exact.left[1], exact.right[1]);
  EXPECT_NE(exact.left[2], exact.right[2]);
  EXPECT_EQ(exact.distinct, 5u);
  EXPECT_TRUE(exact.any_shared);
  InternedLines loose = intern_lines(left, li, right, ri, true, CancelToken());
  EXPECT_EQ(loose.left[0], loose.right[0]);
  EXPECT_EQ(loose.distinct, 4u);

  const std::string x = "x\n", y = "y\n";
  LineIndex xi, yi;
  ASSERT_EQ(split_lines(x, 10, CancelToken(), &xi), SplitOutcome::kDone);
  ASSERT_EQ(split_lines(y, 10, CancelToken(), &yi), SplitOutcome::kDone);
  EXPECT_FALSE(intern_lines(x, xi, y, yi, false, CancelToken()).any_shared);
}

}  // namespace
}  // namespace kelvorin::engine
