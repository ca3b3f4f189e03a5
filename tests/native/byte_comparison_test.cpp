// Different bytes are never the same: pairs of files read from disk as a job
// reads them (in 1 MiB chunks), compared and paged, each checked against
// `cmp` for same or different and, for texts, against GNU diff's counts of
// changed lines. Then how their lines are shown: decoded in the side's
// encoding, with ill-formed bytes written out and marked.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "line_comparison.hpp"
#include "page_json.hpp"
#include "result_session.hpp"
#include "source_reader.hpp"
#include "test_support.hpp"
#include "text_search.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;

class ByteComparison : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelvorin-bytes-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  SideText read(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    test::write_file(path, bytes);
    auto files = system_file_system();
    auto file = files->open(path.string());
    EXPECT_TRUE(file);
    auto info = (*file)->info();
    EXPECT_TRUE(info);
    SourceEntry source{path.string(), name, info->size, info->modified_ms};
    auto side = read_source(*files, source, CancelToken(), nullptr);
    EXPECT_TRUE(side) << (side ? "" : side.error());
    return side ? std::move(*side) : SideText{};
  }

  ResultSession compare(const std::string& left, const std::string& right,
                        bool ignore_whitespace = false) {
    ResultSession s;
    s.session_id = "session-test";
    s.left = read("left", left);
    s.right = read("right", right);
    std::vector<std::uint8_t> lc, rc;
    EXPECT_TRUE(compare_lines(s.left, s.right, ignore_whitespace, CancelToken(), &lc, &rc));
    s.rows = build_rows(lc.data(), lc.size(), rc.data(), rc.size(), nullptr, CancelToken());
    finish_session(s);
    return s;
  }

  bool cmp_says_same() {
    const std::string command =
        "cmp -s '" + (dir_ / "left").string() + "' '" + (dir_ / "right").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1);
    return WEXITSTATUS(status) == 0;
  }

  // Lines GNU diff (as text, minimal) reports changed on each side.
  std::pair<std::uint64_t, std::uint64_t> diff_counts() {
    const std::string command =
        "diff -a --minimal '" + (dir_ / "left").string() + "' '" + (dir_ / "right").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
    std::uint64_t left = 0, right = 0;
    std::size_t at = 0;
    while (at < out.size()) {
      left += out.compare(at, 2, "< ") == 0;
      right += out.compare(at, 2, "> ") == 0;
      const std::size_t lf = out.find('\n', at);
      at = lf == std::string::npos ? out.size() : lf + 1;
    }
    return {left, right};
  }

  fs::path dir_;
};

struct Pair {
  const char* name;
  std::string left, right;
  bool text;  // lines are cut at the same bytes as diff cuts them
};

std::string big_with(std::size_t at, const std::string& piece) {
  std::string s(at, 'a');
  for (std::size_t k = 1000; k < at; k += 1000) s[k] = '\n';
  return s + piece + "\nend\n";
}

TEST_F(ByteComparison, PairsAgreeWithCmpAndDiff) {
  const std::size_t mib = std::size_t{1} << 20;
  const std::string utf16le = "\xFF\xFE";
  const Pair pairs[] = {
      {"lone invalid bytes", "\xB1\n", "\xB2\n", true},
      {"the same invalid byte", "\xB1\n", "\xB1\n", true},
      {"invalid UTF-8 inside text",
       "ok\nab\xFF"
       "cd\nok\n",
       "ok\nab\xFE"
       "cd\nok\n",
       true},
      {"Latin-1", "caf\xE9\n", "caf\xE8\n", true},
      {"Latin-1, same", "caf\xE9\nna\xEFve\n", "caf\xE9\nna\xEFve\n", true},
      {"Shift_JIS", "\x93\xFA\x95\x74\n", "\x8C\x8E\x95\x74\n", true},
      {"Shift_JIS, same", "\x93\xFA\x95\x74\n", "\x93\xFA\x95\x74\n", true},
      {"EUC-JP", "\xC6\xFC\xC9\xD5\n", "\xB7\xEE\xC9\xD5\n", true},
      {"invalid trail in the last line", "a\nb\xE3\x81", "a\nb\xE3\x82", true},
      {"CR LF around invalid bytes", "x\r\n\xB1\r\ny\r\n", "x\r\n\xB2\r\ny\r\n", true},
      {"lone CR beside invalid bytes", "x\r\xB1\ry\r", "x\r\xB1\rz\r", true},
      {"UTF-8 split at the read boundary", big_with(mib - 1, "\xE6\x97\xA5"),
       big_with(mib - 1, "\xE6\x97\xA6"), true},
      {"UTF-8 split at the read boundary, same", big_with(mib - 2, "\xE6\x97\xA5"),
       big_with(mib - 2, "\xE6\x97\xA5"), true},
      {"Shift_JIS split at the read boundary", big_with(mib - 1, "\x93\xFA"),
       big_with(mib - 1, "\x93\xFB"), true},
      {"UTF-16 LE", utf16le + std::string("a\0\n\0", 4), utf16le + std::string("b\0\n\0", 4),
       false},
      {"UTF-16 LE, lone surrogates", utf16le + std::string("\x00\xD8\n\0", 4),
       utf16le + std::string("\x01\xD8\n\0", 4), false},
      {"UTF-16 LE, odd last byte", utf16le + std::string("a\0b", 3),
       utf16le + std::string("a\0c", 3), false},
      {"UTF-16 LE, same", utf16le + std::string("a\0\n\0", 4), utf16le + std::string("a\0\n\0", 4),
       false},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    const ResultSession s = compare(pair.left, pair.right);
    const DiffStats& stats = s.rows.stats;
    const bool engine_same = stats.added + stats.removed + stats.modified == 0;
    EXPECT_EQ(engine_same, cmp_says_same());
    if (pair.text) {
      const auto [left, right] = diff_counts();
      EXPECT_EQ(stats.removed + stats.modified, left);
      EXPECT_EQ(stats.added + stats.modified, right);
    }
  }
}

TEST_F(ByteComparison, OnlyLineEndingsAndTheLeadingMarkAreSetAside) {
  // What the user's options and the text's own form leave out of the key:
  // the break of a line and a UTF-8 byte-order mark. The summary says both.
  ResultSession s = compare("\xB1\r\nb\r\n", "\xB1\nb\n");
  EXPECT_EQ(s.rows.stats.unchanged, 2u);
  EXPECT_EQ(summary_json(s)["leftEol"], "crlf");
  s = compare(
      "\xEF\xBB\xBF"
      "a\n",
      "a\n");
  EXPECT_EQ(s.rows.stats.unchanged, 1u);
  EXPECT_EQ(summary_json(s)["leftEncoding"]["bom"], true);
  EXPECT_EQ(summary_json(s)["rightEncoding"]["bom"], false);
  // Ignoring whitespace never merges different bytes either.
  s = compare("a \xB1\n", "a  \xB2\n", true);
  EXPECT_EQ(s.rows.stats.modified, 1u);
  s = compare("a \xB1 \n", "a  \xB1\n", true);
  EXPECT_EQ(s.rows.stats.unchanged, 1u);
}

TEST_F(ByteComparison, ShiftJisWhitespaceIsFoundByCharacter) {
  // 81 40 is the ideographic space, but in 88 81 40 the 81 is a trail byte
  // and 40 is "@": ignoring whitespace must not touch it.
  ResultSession s =
      compare("\x88\x81\x40x\n\x93\xFA\x81\x40\x95\x74\n", "\x88\x81x\n\x93\xFA \x95\x74\n", true);
  EXPECT_EQ(summary_json(s)["leftEncoding"]["encoding"], "shift_jis");
  ASSERT_EQ(s.rows.stats.total, 2u);
  EXPECT_EQ(s.rows.stats.modified, 1u);   // the "@" is kept
  EXPECT_EQ(s.rows.stats.unchanged, 1u);  // one space against another
}

TEST_F(ByteComparison, EucJpWhitespaceIsFoundByCharacter) {
  // A1 A1 is the ideographic space; in B0 A1 A1 B0 the bytes A1 A1 straddle
  // two characters (亜 and another) and are no space at all.
  ResultSession s =
      compare("\xB0\xA1\xA1\xA1x\n\xB0\xA1\xA1\xB0\n", "\xB0\xA1 x\n\xB0 \xB0\n", true);
  EXPECT_EQ(summary_json(s)["leftEncoding"]["encoding"], "euc-jp");
  ASSERT_EQ(s.rows.stats.total, 2u);
  EXPECT_EQ(s.rows.stats.unchanged, 1u);
  EXPECT_EQ(s.rows.stats.modified, 1u);
}

TEST_F(ByteComparison, EachSideSaysItsEncodingAndWhetherEveryByteIsWellFormed) {
  struct Case {
    std::string bytes;
    const char* encoding;
    const char* label;
    bool exact;
  };
  const Case cases[] = {
      {"plain\n", "utf-8", "UTF-8", true},
      {"\x93\xFA\x95\x74\n", "shift_jis", "Shift_JIS", true},
      {"\xC6\xFC\xC9\xD5\n", "euc-jp", "EUC-JP", true},
      {"caf\xE9\n", "bytes", "バイト列", false},
      {std::string("\xFE\xFF\0a", 4), "utf-16be", "UTF-16 BE", true},
  };
  for (const Case& c : cases) {
    const Json summary = summary_json(compare(c.bytes, "x\n"));
    EXPECT_EQ(summary["leftEncoding"]["encoding"], c.encoding) << c.label;
    EXPECT_EQ(summary["leftEncoding"]["label"], c.label);
    EXPECT_EQ(summary["leftEncoding"]["exact"], c.exact) << c.label;
    EXPECT_EQ(summary["rightEncoding"]["encoding"], "utf-8");
  }
}

TEST_F(ByteComparison, PagesShowDecodedTextAndMarkTheIllFormedBytes) {
  ResultSession s = compare("caf\xE9 \xF0\x9F\x98\x80\xFF\nsame\n",
                            "\x93\xFA\x95\x74\n\x93\xFA\x95\x74\x85\x40\nsame\n");
  const Json page = page_json(s, Layout::kSplit, 0, 10);
  ASSERT_EQ(page["rows"].size(), 3u);
  const Json& first = page["rows"][0];
  EXPECT_EQ(first["type"], "modified");
  // Latin-1 is valid in none of the encodings: shown byte-true. The emoji
  // takes two UTF-16 units, so the second stand-in starts at 10.
  EXPECT_EQ(first["leftContent"], "caf\\xE9 \xF0\x9F\x98\x80\\xFF");
  EXPECT_EQ(first["leftInvalid"], Json::parse("[[3,7],[10,14]]"));
  EXPECT_EQ(first["rightContent"], "\xE6\x97\xA5\xE4\xBB\x98");
  EXPECT_FALSE(first.contains("rightInvalid"));
  const Json& second = page["rows"][1];
  // 85 40 is plausible Shift_JIS but no character: the lead byte is shown.
  EXPECT_EQ(second["rightContent"], "\xE6\x97\xA5\xE4\xBB\x98\\x85@");
  EXPECT_EQ(second["rightInvalid"], Json::parse("[[2,6]]"));
  // The page writer writes the same text, and the budget counts it exactly.
  EXPECT_EQ(Json::parse(page_json_text(s, Layout::kSplit, 0, 10)), page);
  for (std::uint32_t p = 0; p < 3; ++p) {
    EXPECT_EQ(row_serialised_size(s, Layout::kSplit, p),
              row_json_at(s, Layout::kSplit, p).dump().size());
  }
}

TEST_F(ByteComparison, Utf16StandInsShowTheFilesOwnBytes) {
  ResultSession s = compare(std::string("\xFF\xFE"
                                        "a\0\x00\xD8\n\0b\0c",
                                        11),
                            "x\n");
  const Json page = page_json(s, Layout::kSplit, 0, 10);
  EXPECT_EQ(page["rows"][0]["leftContent"], "a\\x00\\xD8");
  EXPECT_EQ(page["rows"][0]["leftInvalid"], Json::parse("[[1,9]]"));
  EXPECT_EQ(page["rows"][1]["leftContent"], "b\\x63");
  EXPECT_EQ(summary_json(s)["leftEncoding"]["exact"], false);
}

TEST_F(ByteComparison, SearchReadsTheShownText) {
  ResultSession s = compare("a\n\x93\xFA\x95\x74\n", "a\n");
  SearchRequest request;
  request.query = "\xE6\x97\xA5";  // 日
  SearchResult found = search_rows(s, request, nullptr, CancelToken());
  ASSERT_TRUE(found.hit);
  EXPECT_EQ(found.hit->position, 1u);
  // A stand-in reads as it is written.
  request.query = "caf\\xe9";
  s = compare("caf\xE9\n", "a\n");
  found = search_rows(s, request, nullptr, CancelToken());
  ASSERT_TRUE(found.hit);
  EXPECT_EQ(found.hit->position, 0u);
}

TEST_F(ByteComparison, LongDecodedLinesAreCutOutsideStandIns) {
  std::string line(kMaxLineTextBytes - 2, 'a');
  line += "\xFF\xFF\xFF";
  ResultSession s = compare(line + "\n", "x\n");
  const Json row = page_json(s, Layout::kSplit, 0, 1)["rows"][0];
  const std::string content = row["leftContent"];
  EXPECT_TRUE(row["leftTruncated"]);
  EXPECT_LE(content.size(), kMaxLineTextBytes);
  EXPECT_EQ(content, std::string(kMaxLineTextBytes - 2, 'a'));
}

}  // namespace
}  // namespace kelvorin::engine
