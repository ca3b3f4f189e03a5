// Result sessions built from small texts: the summary, pages and their bounds.

#include "result_session.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "change_list.hpp"
#include "line_comparison.hpp"
#include "page_json.hpp"

namespace kelvorin::engine {
namespace {

// Builds result sessions from short in-memory texts and checks the JSON made from them: summaries,
// row pages and change lists. Data takes one path: bytes are decoded and split into a side, two
// sides are compared into line codes, the codes become rows, and finish_session runs last, before
// anything is read. Row pages are checked for bounds, cuts and layouts, and the directly written
// page text is held byte for byte to the serialised JSON value. Change lists are checked against
// the system's diff command and against a table of positions.
SideText side_of(const std::string& bytes) {
  ByteBuffer buffer;
  // EXPECT is used in these helpers because ASSERT needs a function that returns void; a failed
  // step is recorded and the building goes on.
  EXPECT_TRUE(buffer.append(bytes.data(), bytes.size()));
  SideText side;
  EXPECT_TRUE(decode_text(std::move(buffer), CancelToken(), &side.text));
  // The split reads side.view(), so the text has to be decoded into the side first.
  EXPECT_EQ(split_lines(side.view(), 1000000, CancelToken(), &side.lines), SplitOutcome::kDone);
  return side;
}

ResultSession session_of(const std::string& left, const std::string& right,
                         bool ignore_whitespace = false) {
  ResultSession s;
  s.session_id = "session-test";
  s.left = side_of(left);
  s.right = side_of(right);
  std::vector<std::uint8_t> lc, rc;
  EXPECT_TRUE(compare_lines(s.left, s.right, ignore_whitespace, CancelToken(), &lc, &rc));
  // Rows come from the two code vectors and not from the text, so the whitespace choice has its
  // whole effect in compare_lines.
  s.rows = build_rows(lc.data(), lc.size(), rc.data(), rc.size(), nullptr, CancelToken());
  finish_session(s);
  return s;
}

// Turns one key of the page's rows into a column of strings that a single comparison can check.
// Strings lose their JSON quotes and other values are dumped, so a JSON null and the text "null"
// look alike here. The key must exist in each row, because operator[] on a const value cannot
// insert it.
std::vector<std::string> field(const Json& page, const char* key) {
  std::vector<std::string> out;
  for (const auto& row : page["rows"]) {
    out.push_back(row[key].is_string() ? row[key].get<std::string>() : row[key].dump());
  }
  return out;
}

std::string lines(int count, const char* prefix = "line ") {
  std::string s;
  for (int k = 0; k < count; ++k) s += prefix + std::to_string(k) + "\n";
  return s;
}

TEST(ResultSession, TwoEmptyFilesGiveAnEmptySummary) {
  ResultSession s = session_of("", "");
  // Comparing the dumped text pins the order of the keys as well as their values.
  EXPECT_EQ(summary_json(s).dump(),
            R"({"sessionId":"session-test","stats":{"added":0,"removed":0,"modified":0,)"
            R"("unchanged":0,"total":0},"leftEol":"none","rightEol":"none",)"
            R"("leftNoNewlineAtEof":false,"rightNoNewlineAtEof":false,"splitRowCount":0,)"
            R"("unifiedRowCount":0,"changeCount":0,)"
            R"("leftEncoding":{"encoding":"utf-8","label":"UTF-8","source":"fallback",)"
            R"("bom":false,"exact":true},)"
            R"("rightEncoding":{"encoding":"utf-8","label":"UTF-8","source":"fallback",)"
            R"("bom":false,"exact":true},"splitChangeBuckets":[],)"
            R"("unifiedChangeBuckets":[]})");
  Json page = page_json(s, Layout::kSplit, 0, std::nullopt);
  EXPECT_EQ(page.dump(), R"({"start":0,"end":0,"total":0,"rows":[],"hasMore":false})");
}

TEST(ResultSession, CrLfAgainstLfIsEqualAndOnlyTheEolKindsDiffer) {
  ResultSession s = session_of("one\r\ntwo\r\n", "one\ntwo\n");
  Json summary = summary_json(s);
  EXPECT_EQ(summary["stats"]["unchanged"], 2);
  EXPECT_EQ(summary["changeCount"], 0);
  EXPECT_EQ(summary["leftEol"], "crlf");
  EXPECT_EQ(summary["rightEol"], "lf");
  // Two equal rows give two buckets of zero, while the empty session above has no buckets at all.
  EXPECT_EQ(summary["splitChangeBuckets"], Json::array({0, 0}));
}

TEST(ResultSession, TheNoNewlineFlagIsOnTheSummaryAndOnTheLastLinesRowOnly) {
  // The last lines compare equal although only the right one ends in a newline; the difference
  // shows in the flags alone.
  ResultSession s = session_of("a\nb\nc", "a\nb\nc\n");
  Json summary = summary_json(s);
  EXPECT_TRUE(summary["leftNoNewlineAtEof"]);
  EXPECT_FALSE(summary["rightNoNewlineAtEof"]);
  Json page = page_json(s, Layout::kSplit, 0, std::nullopt);
  EXPECT_EQ(field(page, "type"), (std::vector<std::string>{"equal", "equal", "equal"}));
  EXPECT_EQ(field(page, "leftNoNewlineAtEof"),
            (std::vector<std::string>{"false", "false", "true"}));
  EXPECT_EQ(field(page, "rightNoNewlineAtEof"),
            (std::vector<std::string>{"false", "false", "false"}));
}

TEST(ResultSession, ThreeLinesReplacedByOneShowInBothLayouts) {
  // The replaced line pairs up with the first of the three: a/z is modified, while b and c have no
  // partner and are removed. That makes five split rows, and six unified ones because the modified
  // row takes two positions there.
  ResultSession s = session_of("x\na\nb\nc\ny\n", "x\nz\ny\n");
  Json split = page_json(s, Layout::kSplit, 0, std::nullopt);
  EXPECT_EQ(field(split, "type"),
            (std::vector<std::string>{"equal", "modified", "removed", "removed", "equal"}));
  EXPECT_EQ(split["rows"][1].dump(),
            R"({"index":1,"type":"modified","displayType":"modified","side":null,)"
            R"("leftLineNo":2,"rightLineNo":2,"leftContent":"a","rightContent":"z",)"
            R"("leftTruncated":false,"rightTruncated":false,"leftNoNewlineAtEof":false,)"
            R"("rightNoNewlineAtEof":false})");
  // Starting at 1 skips the equal row x and leaves positions 1 to 5 of the six.
  Json unified = page_json(s, Layout::kUnified, 1, std::nullopt);
  EXPECT_EQ(field(unified, "displayType"),
            (std::vector<std::string>{"removed", "added", "removed", "removed", "equal"}));
  // Both halves keep the type "modified"; displayType and side tell them apart. An equal row
  // reports the left side.
  EXPECT_EQ(field(unified, "type"),
            (std::vector<std::string>{"modified", "modified", "removed", "removed", "equal"}));
  EXPECT_EQ(field(unified, "side"),
            (std::vector<std::string>{"left", "right", "left", "left", "left"}));
  // Both halves of a modified row carry both sides.
  EXPECT_EQ(field(unified, "rightContent"),
            (std::vector<std::string>{"z", "z", "null", "null", "y"}));
  // The index is the position in the layout, not in the page, so this page begins at 1.
  EXPECT_EQ(field(unified, "index"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  Json summary = summary_json(s);
  EXPECT_EQ(summary["stats"].dump(),
            R"({"added":0,"removed":2,"modified":1,"unchanged":2,"total":5})");
  EXPECT_EQ(summary["unifiedRowCount"], 6);
  // This counts changed rows, one modified and two removed, although they form one unbroken run.
  EXPECT_EQ(summary["changeCount"], 3);
  // The modified row is counted on its first half only. The buckets therefore add up to 3, the
  // same as changeCount, and not to the four changed positions.
  EXPECT_EQ(summary["unifiedChangeBuckets"], Json::array({0, 1, 0, 1, 1, 0}));
}

TEST(ResultSession, PageLimitsAreClampedAndStartIsBounded) {
  ResultSession s = session_of(lines(3000), lines(3000));
  struct Case {
    std::uint64_t start;
    std::optional<std::uint64_t> limit;
    std::uint64_t first, end;
  };
  // Each case gives the start, the requested limit, and the first and end expected. A missing
  // limit means 400 rows, 0 is raised to 1 and 5000 is lowered to 2000. A start past the total is
  // pulled back to it, so 99999 gives the empty page 3000 to 3000 and no error.
  const Case cases[] = {
      {0, std::nullopt, 0, 400}, {0, 0, 0, 1},           {0, 5000, 0, 2000},
      {2999, 10, 2999, 3000},    {3000, 10, 3000, 3000}, {99999, 5, 3000, 3000},
  };
  for (const auto& c : cases) {
    Json page = page_json(s, Layout::kSplit, c.start, c.limit);
    EXPECT_EQ(page["start"], c.first);
    EXPECT_EQ(page["end"], c.end);
    EXPECT_EQ(page["rows"].size(), c.end - c.first);
    EXPECT_EQ(page["total"], 3000);
    EXPECT_EQ(page["hasMore"], c.end < 3000);
  }
}

TEST(ResultSession, LongLinesAreCutAtACharacterBoundaryInPagesOnly) {
  // The cut falls inside the three-byte character, which must go whole.
  std::string long_line = std::string(kMaxLineTextBytes - 1, 'a') + "\xE6\x97\xA5" + "tail";
  // Only one byte of room is left before the limit and the character needs three. X and Y lie
  // behind it, where the page cannot show them.
  ResultSession s = session_of(long_line + "X\n", long_line + "Y\n");
  Json page = page_json(s, Layout::kSplit, 0, std::nullopt);
  ASSERT_EQ(page["rows"].size(), 1u);
  const Json& row = page["rows"][0];
  // The lines differ only past the cut, yet they are not equal.
  EXPECT_EQ(row["type"], "modified");
  EXPECT_TRUE(row["leftTruncated"]);
  EXPECT_TRUE(row["rightTruncated"]);
  // The content is one byte shorter than the limit, since no part of the split character may
  // remain.
  EXPECT_EQ(row["leftContent"].get<std::string>(), std::string(kMaxLineTextBytes - 1, 'a'));
  ResultSession short_lines = session_of("short\n", "short\n");
  EXPECT_FALSE(page_json(short_lines, Layout::kSplit, 0, 1)["rows"][0]["leftTruncated"]);
}

TEST(ResultSession, APageStopsBeforeFourMebibytesButAlwaysHasItsFirstRow) {
  // Control characters are written as six bytes each: about 3 MiB per row.
  std::string heavy = std::string(kMaxLineTextBytes, '\x01') + "\n";
  std::string left = heavy + heavy + heavy;
  std::string right = heavy + heavy + heavy;
  ResultSession s = session_of(left, right);
  // The limit of 10 would admit all three rows, so it is the size that ends this page. Two rows
  // would already take about 6 MiB.
  Json page = page_json(s, Layout::kSplit, 0, 10);
  EXPECT_EQ(page["rows"].size(), 1u);
  EXPECT_EQ(page["end"], 1);
  EXPECT_TRUE(page["hasMore"]);
  // One row alone fills more than half the budget, which proves that a second of the same size
  // could not have fitted.
  EXPECT_GT(page["rows"][0].dump().size(), kMaxPageBytes / 2);
}

TEST(ResultSession, TheCountedRowSizeIsTheSerialisedSize) {
  // The texts mix characters that are written in one, two and six bytes with multi-byte ones. They
  // also yield a modified, an equal and a removed row, so the null fields of a missing side are
  // counted too.
  ResultSession s =
      session_of("quote \" back \\ tab\t ctl \x01 nul-free \xE6\x97\xA5\nsame\nleft only\n",
                 "changed \x7F \b\f\r\nsame\n");
  for (Layout layout : {Layout::kSplit, Layout::kUnified}) {
    for (std::uint32_t p = 0; p < layout_count(s.rows, layout); ++p) {
      EXPECT_EQ(row_serialised_size(s, layout, p), row_json_at(s, layout, p).dump().size()) << p;
    }
  }
}

TEST(ResultSession, IgnoringWhitespaceMakesSpacingDifferencesEqual) {
  ResultSession exact = session_of("a  b\n c\n", "a b\nc \n");
  EXPECT_EQ(summary_json(exact)["stats"]["modified"], 2);
  // The same texts differ in the length of a run of spaces and in spaces at the line ends; with
  // the flag set, neither counts.
  ResultSession loose = session_of("a  b\n c\n", "a b\nc \n", true);
  EXPECT_EQ(summary_json(loose)["stats"]["unchanged"], 2);
  // Equal rows still show each side's own text.
  Json page = page_json(loose, Layout::kSplit, 0, std::nullopt);
  EXPECT_EQ(field(page, "leftContent"), (std::vector<std::string>{"a  b", " c"}));
}

// What the bridge sends for a JSON value.
std::string wire(const Json& value) {
  // The -1 keeps the output compact and false leaves non-ASCII characters as UTF-8. With replace,
  // ill-formed bytes become U+FFFD, where the default handler would throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(PageJson, TheWrittenPageIsTheSerialisedValueByteForByte) {
  // As in the test for long lines, the limit falls inside a three-byte character, so both writers
  // must cut at the same boundary.
  const std::string long_line = std::string(kMaxLineTextBytes - 1, 'a') + "\xE3\x81\x82" + "tail";
  const std::string left =
      "quote \" back \\ tab\t ctl \x01\x1F del \x7F \xE6\x97\xA5\xF0\x9F\x98\x80\n"
      "same\n\xFF\xFE broken \xC3 utf-8\n" +
      long_line + "\nleft only\r\nlast without break";
  const std::string right = "changed \b\f\x0B\x1B\nsame\n" + long_line + "\nlast without break";
  for (bool ignore : {false, true}) {
    ResultSession s = session_of(left, right, ignore);
    ResultSession empty = session_of("", "");
    for (Layout layout : {Layout::kSplit, Layout::kUnified}) {
      const std::uint64_t total = layout_count(s.rows, layout);
      // Going one past the total makes both writers agree on the empty page at the end and on a
      // start beyond it.
      for (std::uint64_t start = 0; start <= total + 1; ++start) {
        for (std::optional<std::uint64_t> limit :
             {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(0),
              std::optional<std::uint64_t>(1), std::optional<std::uint64_t>(3)}) {
          EXPECT_EQ(page_json_text(s, layout, start, limit),
                    wire(page_json(s, layout, start, limit)))
              << start;
        }
      }
      EXPECT_EQ(page_json_text(empty, layout, 0, std::nullopt),
                wire(page_json(empty, layout, 0, std::nullopt)));
    }
  }
  // A page cut by its byte budget ends at the same row both ways.
  std::string heavy = std::string(kMaxLineTextBytes, '\x01') + "\n";
  // Three heavy lines against two also leave a row with no right side behind the two equal ones.
  ResultSession big = session_of(heavy + heavy + heavy, heavy + heavy);
  EXPECT_EQ(page_json_text(big, Layout::kUnified, 0, 10),
            wire(page_json(big, Layout::kUnified, 0, 10)));
}

TEST(PageJson, StringsAreEscapedAsTheSerialiserDoesForAnyBytes) {
  // Decoded texts are always well-formed UTF-8, but the writer must not
  // depend on it: ill-formed parts become U+FFFD just as they would.
  const std::vector<std::string> cases = {"",
                                          "plain ascii",
                                          "\"\\/",
                                          std::string("nul\0inside", 11),
                                          "\x7F\x80",
                                          "\xC0\xAF",
                                          "\xE0\x80\x80",
                                          "\xED\xA0\x80",
                                          "\xF4\x90\x80\x80",
                                          "\xF0\x9F\x98",
                                          "\xE3\x81",
                                          "\xE3\x81"
                                          "a",
                                          "\xF0\x9F\x98\x80\xF0\x9F",
                                          "\xC2\xA0\xE3\x80\x80\xEF\xBB\xBF",
                                          "\xFF",
                                          "\xC3\x28",
                                          "tab\there\r\n"};
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c);
    EXPECT_EQ(out, wire(Json(c))) << testing::PrintToString(c);
  }
  // The fixed seed and the plain use of % without a library distribution give the same strings on
  // every run, so a failure can be repeated.
  std::mt19937 rng(2024);
  const unsigned char pool[] = {0x00, 0x09, 0x0A, 0x1F, 0x20, 0x22, 0x41, 0x5C, 0x7F, 0x80,
                                0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(rng() % 24, ' ');
    for (auto& b : bytes) {
      // About a third of the bytes are lowercase letters, which often interrupt a sequence that
      // the pool has begun.
      b = static_cast<char>(rng() % 3 == 0 ? 'a' + rng() % 26 : pool[rng() % sizeof pool]);
    }
    std::string out;
    append_json_string(out, bytes);
    // ASSERT stops at the first mismatch, where EXPECT could report thousands of them.
    ASSERT_EQ(out, wire(Json(bytes))) << testing::PrintToString(bytes);
  }
}

// The change list against GNU diff's normal output, whose commands are the
// hunks: "LaR,R", "L,LdR" and "L,LcR,R". The fixture's common lines are
// unique, so both sides line up the same way.
TEST(ChangeList, ListsTheHunksGnuDiffPrints) {
  const std::string left = "a\nb\nc\nd\ne\nf\ng\nh\n";
  const std::string right = "a\nB\nc\nd\nx\ny\ne\nf\nh\ni\n";
  const auto dir = std::filesystem::temp_directory_path() / "kelvorin-change-list";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "l.txt", std::ios::binary) << left;
  std::ofstream(dir / "r.txt", std::ios::binary) << right;
  // Needs a diff command on the path. The quotes keep a temporary folder with spaces in its name
  // as one argument.
  FILE* pipe = ::popen(
      ("diff '" + (dir / "l.txt").string() + "' '" + (dir / "r.txt").string() + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  struct Expect {
    std::string kind;
    Json left_line, right_line;
    std::uint64_t count;
  };
  std::vector<Expect> expected;
  // Groups 1 and 2 are the left range, 3 is the command, and 4 and 5 are the right range; both
  // range ends are optional.
  const std::regex command(R"((\d+)(?:,(\d+))?([acd])(\d+)(?:,(\d+))?)");
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::cmatch m;
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Lines that show text, beginning with "<" or ">", and the "---" separator are not commands
    // and are passed over.
    if (!std::regex_match(line.c_str(), m, command)) continue;
    const auto num = [&](int i) { return std::stoull(m[i].str()); };
    // A range without a comma is a single line, so its end equals its start: 2c2 gives a count of
    // 1.
    const std::uint64_t l1 = num(1), l2 = m[2].matched ? num(2) : l1;
    const std::uint64_t r1 = num(4), r2 = m[5].matched ? num(5) : r1;
    const char op = m[3].str()[0];
    if (op == 'a') expected.push_back({"added", nullptr, r1, r2 - r1 + 1});
    if (op == 'd') expected.push_back({"removed", l1, nullptr, l2 - l1 + 1});
    if (op == 'c') {
      // Changed lines are paired row by row and the longer side decides the count: 2,4c2 would
      // give max(2, 0) + 1 = 3.
      expected.push_back({"modified", l1, r1, std::max(l2 - l1, r2 - r1) + 1});
    }
  }
  // diff exits with 0 for equal files and 1 for different ones; a higher status means that it
  // failed or could not be started.
  ASSERT_LE(WEXITSTATUS(::pclose(pipe)), 1);
  ASSERT_EQ(expected.size(), 4u);

  ResultSession s = session_of(left, right);
  Json page = change_page_json(s, Layout::kSplit, 0, 100, std::nullopt);
  ASSERT_EQ(page["total"], expected.size());
  ASSERT_EQ(page["changes"].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Json& change = page["changes"][i];
    EXPECT_EQ(change["kind"], expected[i].kind) << i;
    EXPECT_EQ(change["leftLine"], expected[i].left_line) << i;
    EXPECT_EQ(change["rightLine"], expected[i].right_line) << i;
    EXPECT_EQ(change["count"], expected[i].count) << i;
  }
  // A modified hunk shows its right text, "B" and not "b"; a removed one has only its left text to
  // show.
  EXPECT_EQ(page["changes"][0]["text"], "B");
  EXPECT_EQ(page["changes"][2]["text"], "g");
  std::filesystem::remove_all(dir);
}

TEST(ChangeList, PagesAndFindsTheHunkOfAPosition) {
  // Rows: a, -b +B (modified), c, +x, d; unified: a, -b, +B, c, +x, d.
  ResultSession s = session_of("a\nb\nc\nd\n", "a\nB\nc\nx\nd\n");
  struct Case {
    Layout layout;
    std::uint64_t start, limit, position;
    std::vector<std::uint64_t> starts;
    Json found;
  };
  // Start and limit count hunks, whereas position and the expected starts count rows of the
  // layout. The hunk found is the last one that starts at or before the position, and null if
  // there is none: with split starts 1 and 3, position 2 gives hunk 0 and position 4 gives hunk 1.
  // Its index refers to the full list, so the second case finds hunk 0 although its page begins at
  // hunk 1.
  const std::vector<Case> cases = {
      {Layout::kSplit, 0, 1, 0, {1}, nullptr}, {Layout::kSplit, 1, 5, 1, {3}, 0},
      {Layout::kSplit, 0, 5, 2, {1, 3}, 0},    {Layout::kSplit, 0, 5, 4, {1, 3}, 1},
      {Layout::kUnified, 0, 5, 3, {1, 4}, 0},  {Layout::kUnified, 0, 5, 4, {1, 4}, 1},
      {Layout::kSplit, 7, 5, 0, {}, nullptr},
  };
  for (const auto& c : cases) {
    Json page = change_page_json(s, c.layout, c.start, c.limit, c.position);
    std::vector<std::uint64_t> starts;
    for (const auto& change : page["changes"]) starts.push_back(change["start"]);
    EXPECT_EQ(starts, c.starts) << c.start << "/" << c.position;
    EXPECT_EQ(page["positionChange"], c.found) << c.start << "/" << c.position;
    EXPECT_EQ(page["total"], 2);
  }
  // In the unified layout the modified line takes two rows, which the count includes.
  EXPECT_EQ(change_page_json(s, Layout::kUnified, 0, 1, std::nullopt)["changes"][0]["count"], 2);
  // A limit of 0 stays 0 here, unlike in row pages, where it is raised to 1.
  EXPECT_TRUE(change_page_json(s, Layout::kSplit, 0, 0, 3)["changes"].empty());
  ResultSession same = session_of("a\nb\n", "a\nb\n");
  EXPECT_EQ(change_page_json(same, Layout::kSplit, 0, 10, 0)["total"], 0);
}

}  // namespace
}  // namespace kelvorin::engine
