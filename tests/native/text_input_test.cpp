// Decoding file bytes, cutting lines, and the whitespace-insensitive key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_index.hpp"
#include "line_interning.hpp"
#include "text_decoding.hpp"

namespace kelvorin::engine {
namespace {

// Follows file bytes on their way to comparable lines. A ByteBuffer is handed to decode_text,
// split_lines then fills a LineIndex for the decoded text, and intern_lines gives equal lines of
// two texts the same id, either byte for byte or by whitespace_insensitive_key. An index holds no
// text of its own here, so line_at and intern_lines must be given the very text that the index was
// made from. Most tests walk a table of inputs and expected results.
const std::string kFffd = "\xEF\xBF\xBD";

// Bytes that are not UTF-8 are not converted at this stage: the Shift_JIS and EUC-JP rows expect
// their own bytes back, with only the encoding named beside them.
TEST(TextDecoding, BytesAreKeptAsTheyAreAndOnlyALeadingUtf8MarkIsSkipped) {
  struct Case {
    std::string bytes, text;
    TextEncoding encoding;
    bool exact;
  };
  // With two marks only the first three bytes go, so the second mark stays in the text. A mark
  // also settles the encoding: "a\xFF" behind one is inexact UTF-8, while ill-formed rows without
  // a mark fall to kBytes. Literals are broken after a hex escape where the next letter is a hex
  // digit, since "\xBFa" would read as one escape.
  const Case cases[] = {
      {"plain ascii", "plain ascii", TextEncoding::kUtf8, true},
      {"\xEF\xBB\xBFwith mark", "with mark", TextEncoding::kUtf8, true},
      {"\xEF\xBB\xBF\xEF\xBB\xBFtwo", "\xEF\xBB\xBFtwo", TextEncoding::kUtf8, true},
      {"caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5", TextEncoding::kUtf8, true},
      // Ill-formed bytes stay: \xB1 and \xB2 must never become one text.
      {"a\x80z", "a\x80z", TextEncoding::kBytes, false},
      {"caf\xE9", "caf\xE9", TextEncoding::kBytes, false},
      {"\xEF\xBB\xBF"
       "a\xFF",
       "a\xFF", TextEncoding::kUtf8, false},
      {"\x93\xFA\x95\x74", "\x93\xFA\x95\x74", TextEncoding::kShiftJis, true},
      {"\x93\xFA\x95\x74\xFF\xFF", "\x93\xFA\x95\x74\xFF\xFF", TextEncoding::kBytes, false},
      {"\xC6\xFC\xC9\xD5", "\xC6\xFC\xC9\xD5", TextEncoding::kEucJp, true},
  };
  for (const auto& c : cases) {
    // decode_text takes the buffer by move, so each row needs a fresh one.
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.append(c.bytes.data(), c.bytes.size()));
    DecodedText text;
    ASSERT_TRUE(decode_text(std::move(buffer), CancelToken(), &text));
    EXPECT_EQ(std::string(text.view()), c.text) << testing::PrintToString(c.bytes);
    EXPECT_EQ(text.encoding.encoding, c.encoding) << testing::PrintToString(c.bytes);
    EXPECT_EQ(text.exact, c.exact) << testing::PrintToString(c.bytes);
  }
}

TEST(TextDecoding, AShiftJisTextWithAnIllFormedByteLaterOnIsShiftJisButNotExact) {
  std::string bytes(100000, 'a');
  // Replaces four bytes and inserts none, so the length stays 100000 and the stray lead byte lands
  // at offset 100000.
  bytes.replace(0, 4, "\x93\xFA\x95\x74");
  bytes += "\x85";  // a lead byte without its trail, past the sniff window
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.append(bytes.data(), bytes.size()));
  DecodedText text;
  ASSERT_TRUE(decode_text(std::move(buffer), CancelToken(), &text));
  // The encoding is settled by the start of the text, but exactness by all of it. Were the whole
  // text to decide both, this would be kBytes, like the row above that ends in \xFF\xFF.
  EXPECT_EQ(text.encoding.encoding, TextEncoding::kShiftJis);
  EXPECT_FALSE(text.exact);
}

TEST(TextDecoding, Utf16IsReadByItsByteOrderMarkWithoutLoss) {
  struct Case {
    std::string bytes, text;
    bool exact;
  };
  // Lengths are given because the texts contain NUL bytes, at which a plain literal would end. In
  // the pair row, 3D D8 00 DE is D83D DE00, which is U+1F600, or F0 9F 98 80 in UTF-8. Alone, D83D
  // becomes ED A0 BD and DE00 becomes ED B8 80. The odd byte 'b' (62) becomes FE E2 and B1 becomes
  // FF B1; FE and FF never occur in UTF-8, so these cannot be mistaken for a character.
  const Case cases[] = {
      {std::string("\xFF\xFE"
                   "a\0\xE5\x65\n\0",
                   8),
       "a\xE6\x97\xA5\n", true},
      {std::string("\xFE\xFF\0a\x65\xE5\0\n", 8), "a\xE6\x97\xA5\n", true},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80", true},  // a pair
      // A lone surrogate keeps its own form, so two different ones stay apart.
      {std::string("\xFF\xFE\x3D\xD8"
                   "a\0",
                   6),
       "\xED\xA0\xBD"
       "a",
       false},
      {std::string("\xFF\xFE\x00\xDE"
                   "a\0",
                   6),
       "\xED\xB8\x80"
       "a",
       false},
      // An odd last byte is kept in two bytes of its own.
      {std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "a\xFE\xE2", false},
      {std::string("\xFF\xFE"
                   "a\0\xB1",
                   5),
       "a\xFF\xB1", false},
      {std::string("\xFE\xFF", 2), "", true},
  };
  for (const auto& c : cases) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.append(c.bytes.data(), c.bytes.size()));
    DecodedText text;
    ASSERT_TRUE(decode_text(std::move(buffer), CancelToken(), &text));
    EXPECT_EQ(std::string(text.view()), c.text) << testing::PrintToString(c.bytes);
    EXPECT_EQ(text.exact, c.exact) << testing::PrintToString(c.bytes);
  }
  // Unlike decode_text, this gives up the ill-formed byte for U+FFFD, so five bytes become seven.
  EXPECT_EQ(utf8_lossy("na\xFFme"), "na" + kFffd + "me");
}

// A LineIndex together with its lines copied out, so a whole split can be compared by value.
struct Split {
  std::vector<std::string> lines;
  EolKind eol;
  bool ends_with_break;
  bool no_newline;
};

// Uses EXPECT_EQ because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. The limit of 100 lines is far above what the table needs.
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
  // A break ends a line and opens none, so "a\n" is one line and "\n\n" is two empty ones. In
  // "a\r\r\nb" the first CR stands alone and the second pairs with the LF, which leaves one empty
  // line between them. Empty text has no lines, yet counts as ending with a break, so no missing
  // newline is reported for it.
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

// The limit is inclusive and counts lines, not breaks: three lines pass a limit of 3, and a fourth
// is refused whether or not a break ends it.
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
  // Different whitespace characters side by side form one run, so U+3000 followed by U+2003 gives
  // a single space. U+FEFF counts as whitespace and is therefore trimmed at the start.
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
  // Shared by all rows, so nothing one key leaves in it may show in the next; each result is
  // copied out before the following call.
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
  // Both sides draw ids from one numbering, which is why an id on the left can be compared with
  // one on the right.
  InternedLines exact = intern_lines(left, li, right, ri, false, CancelToken());
  EXPECT_NE(exact.left[0], exact.right[0]);
  EXPECT_EQ(exact.left[1], exact.right[1]);
  EXPECT_NE(exact.left[2], exact.right[2]);
  // The five are "a  b", "a b", "same", "only left" and "only right"; ignoring whitespace merges
  // the first two and leaves four.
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
