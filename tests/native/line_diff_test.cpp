// The line comparison from ids to rows, checked on random small inputs against
// a quadratic longest-common-subsequence table, plus the cases where grouping
// and the orientation decide what the user sees.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "diff_rows.hpp"
#include "edit_compaction.hpp"
#include "myers_diff.hpp"

namespace kelvorin::engine {
namespace {

using Ids = std::vector<std::uint32_t>;

std::size_t lcs_length(const Ids& a, const Ids& b) {
  std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
    }
  }
  return t[0][0];
}

struct Marks {
  std::vector<std::uint8_t> left, right;
};

// The engine's pipeline: right is the old sequence, left the new one.
Marks compare(const Ids& left, const Ids& right, bool compact = true) {
  Marks m{std::vector<std::uint8_t>(left.size()), std::vector<std::uint8_t>(right.size())};
  EXPECT_TRUE(diff_sequences(right.data(), right.size(), left.data(), left.size(), m.right.data(),
                             m.left.data(), CancelToken()));
  if (compact) {
    slide_changes(right.data(), right.size(), m.right.data(), m.left.data(), left.size());
    slide_changes(left.data(), left.size(), m.left.data(), m.right.data(), right.size());
  }
  return m;
}

std::size_t count(const std::vector<std::uint8_t>& v) {
  std::size_t c = 0;
  for (auto x : v) c += x;
  return c;
}

// Unchanged lines of both sides, read in order, must be the same sequence.
void expect_unchanged_lines_pair_up(const Ids& left, const Ids& right, const Marks& m) {
  Ids l, r;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (!m.left[i]) l.push_back(left[i]);
  }
  for (std::size_t j = 0; j < right.size(); ++j) {
    if (!m.right[j]) r.push_back(right[j]);
  }
  EXPECT_EQ(l, r);
}

DiffRows rows_of(const Marks& m) {
  return build_rows(m.left.data(), m.left.size(), m.right.data(), m.right.size(), nullptr,
                    CancelToken());
}

std::string describe(const Ids& ids) {
  std::string s;
  for (auto x : ids) s += static_cast<char>('a' + x);
  return s;
}

// Expands the runs into (kind, left, right) rows and checks the construction
// rules: every line appears once and in order, equal rows pair equal lines,
// and within a changed block modified rows come first, then the rest of the
// longer side.
void expect_rows_follow_the_rules(const Ids& left, const Ids& right, const DiffRows& rows) {
  std::size_t next_left = 0, next_right = 0;
  std::uint32_t unified = 0;
  RowKind previous = RowKind::kEqual;
  for (std::size_t r = 0; r < rows.runs.size(); ++r) {
    const RowRun& run = rows.runs[r];
    ASSERT_GT(run.length, 0u);
    EXPECT_EQ(run.unified_start, unified);
    unified += run.unified_length();
    if (r > 0) {
      EXPECT_FALSE(previous == RowKind::kEqual && run.kind == RowKind::kEqual);
      // After a modified run only the longer side's leftovers may follow.
      if (previous == RowKind::kModified) {
        EXPECT_NE(run.kind, RowKind::kModified);
      }
      if (previous == RowKind::kRemoved || previous == RowKind::kAdded) {
        EXPECT_EQ(run.kind, RowKind::kEqual);
      }
    }
    for (std::uint32_t k = 0; k < run.length; ++k) {
      if (run.has_left()) {
        EXPECT_EQ(run.left_start + k, next_left++);
      }
      if (run.has_right()) {
        EXPECT_EQ(run.right_start + k, next_right++);
      }
      if (run.kind == RowKind::kEqual) {
        EXPECT_EQ(left[run.left_start + k], right[run.right_start + k]);
      }
    }
    previous = run.kind;
  }
  EXPECT_EQ(next_left, left.size());
  EXPECT_EQ(next_right, right.size());
  EXPECT_EQ(rows.unified_count, unified);
}

TEST(LineDiff, RandomInputsGiveAMinimalScriptAndWellFormedRows) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 4000; ++round) {
    const std::uint32_t alphabet = 1 + rng() % (round % 3 == 0 ? 2 : 6);
    const std::size_t nl = rng() % 14, nr = rng() % 14;
    Ids left(nl), right(nr);
    for (auto& x : left) x = rng() % alphabet;
    for (auto& x : right) x = rng() % alphabet;
    // Often derive one side from the other, so there is much in common.
    if (round % 2 == 0 && nl > 0) {
      right = left;
      for (int edits = rng() % 4; edits > 0; --edits) {
        const std::size_t at = right.empty() ? 0 : rng() % (right.size() + 1);
        if (rng() % 2 && at < right.size()) {
          right.erase(right.begin() + at);
        } else {
          right.insert(right.begin() + at, rng() % alphabet);
        }
      }
    }
    SCOPED_TRACE("left " + describe(left) + " right " + describe(right));
    const std::size_t lcs = lcs_length(left, right);
    for (bool compact : {false, true}) {
      Marks m = compare(left, right, compact);
      EXPECT_EQ(count(m.left), left.size() - lcs);
      EXPECT_EQ(count(m.right), right.size() - lcs);
      expect_unchanged_lines_pair_up(left, right, m);
      DiffRows rows = rows_of(m);
      expect_rows_follow_the_rules(left, right, rows);
      EXPECT_EQ(rows.stats.removed + rows.stats.modified, left.size() - lcs);
      EXPECT_EQ(rows.stats.added + rows.stats.modified, right.size() - lcs);
      EXPECT_EQ(rows.stats.total, rows.split_count);
    }
  }
}

TEST(LineDiff, LongRandomInputsStayMinimal) {
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    Ids left(300 + rng() % 200);
    for (auto& x : left) x = rng() % 5;
    Ids right;
    for (auto x : left) {
      const auto roll = rng() % 10;
      if (roll == 0) continue;
      if (roll == 1) right.push_back(rng() % 5);
      right.push_back(x);
    }
    const std::size_t lcs = lcs_length(left, right);
    Marks m = compare(left, right);
    EXPECT_EQ(count(m.left), left.size() - lcs);
    EXPECT_EQ(count(m.right), right.size() - lcs);
    expect_unchanged_lines_pair_up(left, right, m);
  }
}

// Marks from the search alone (no compaction) under a given budget.
Marks search(const Ids& left, const Ids& right, const SearchBudget& budget) {
  Marks m{std::vector<std::uint8_t>(left.size()), std::vector<std::uint8_t>(right.size())};
  EXPECT_TRUE(diff_sequences(right.data(), right.size(), left.data(), left.size(), m.right.data(),
                             m.left.data(), CancelToken(), kParallelBand, budget));
  return m;
}

// Lines of one side only are set aside before the search; the fallbacks that
// take over when the search runs out of budget are exact while the matching
// pairs stay within theirs. Every way must give a shortest script.
TEST(LineDiff, SettingAsideOneSidedLinesAndTheExactFallbackStayMinimal) {
  std::mt19937 rng(777);
  const SearchBudget budgets[] = {
      {},                  // the search alone
      {0, kScaledBudget},  // the pairs method from the start
      {5, kScaledBudget},  // the search first, then the pairs method
  };
  // Past both budgets the script is only a valid one, never a wrong one.
  const SearchBudget rough_budgets[] = {
      {0, 40},  // pairs for the first boxes, then lines once on each side as anchors
      {0, 0},   // anchors, then searches cut short
  };
  for (int round = 0; round < 3000; ++round) {
    const std::uint32_t alphabet = 1 + rng() % 6;
    Ids left(rng() % 24), right;
    // Shared lines from a small alphabet, one-sided lines with ids of their own.
    std::uint32_t unique = 100;
    for (auto& x : left) x = rng() % 3 == 0 ? unique++ : rng() % alphabet;
    for (auto x : left) {
      const auto roll = rng() % 8;
      if (roll == 0) continue;
      if (roll == 1) right.push_back(unique++);
      if (roll == 2) right.push_back(rng() % alphabet);
      right.push_back(x < 100 || rng() % 2 ? x : unique++);
    }
    if (round % 3 == 0) std::shuffle(right.begin(), right.end(), rng);
    SCOPED_TRACE("round " + std::to_string(round));
    const std::size_t lcs = lcs_length(left, right);
    for (const auto& budget : budgets) {
      Marks m = search(left, right, budget);
      EXPECT_EQ(count(m.left), left.size() - lcs);
      EXPECT_EQ(count(m.right), right.size() - lcs);
      expect_unchanged_lines_pair_up(left, right, m);
    }
    for (const auto& budget : rough_budgets) {
      Marks rough = search(left, right, budget);
      EXPECT_GE(count(rough.left), left.size() - lcs);
      EXPECT_EQ(count(rough.left) - (left.size() - lcs), count(rough.right) - (right.size() - lcs));
      expect_unchanged_lines_pair_up(left, right, rough);
      expect_rows_follow_the_rules(left, right, rows_of(rough));
    }
  }
}

// The longest increasing subsequence, the reference for a permutation.
std::size_t increasing_length(const Ids& v) {
  std::vector<std::uint32_t> tails;
  for (auto x : v) {
    auto it = std::lower_bound(tails.begin(), tails.end(), x);
    if (it == tails.end()) {
      tails.push_back(x);
    } else {
      *it = x;
    }
  }
  return tails.size();
}

// Shuffled lines that both sides share make the distance search quadratic;
// the budget hands them to the pairs method, which stays exact. Without the
// budget this test would run for minutes.
TEST(LineDiff, SharedLinesInAnotherOrderStayMinimalInBoundedTime) {
  std::mt19937 rng(31337);
  Ids left(60000), right;
  for (std::uint32_t k = 0; k < left.size(); ++k) left[k] = k;
  right = left;
  std::shuffle(right.begin(), right.end(), rng);
  // Keep some long runs in order so that there is a structure to find.
  std::sort(right.begin() + 1000, right.begin() + 21000);
  Ids positions(left.size());
  for (std::uint32_t k = 0; k < right.size(); ++k) positions[right[k]] = k;
  const std::size_t lcs = increasing_length(positions);
  Marks m = compare(left, right);
  EXPECT_EQ(count(m.left), left.size() - lcs);
  EXPECT_EQ(count(m.right), right.size() - lcs);
  expect_unchanged_lines_pair_up(left, right, m);
}

// Blocks moved about with a frequent line in them: too many matching pairs
// for the exact method, so lines once on each side anchor the script. It
// stays valid, keeps most of each block, and takes a bounded time (without
// the fallbacks this would run for many minutes).
//
// The sanitizers make it ten times slower, so there a tenth of the lines goes
// the same way: a hundred blocks again, and the frequent line on every fourth
// line, so that its 10,000 x 10,000 pairs are past the pairs budget
// (2^24 + 16 per line) as the 40,000 x 40,000 of the full case are, and the
// search's edit distance is past its budget in both.
#if defined(KELVORIN_SANITIZED)
constexpr std::uint32_t kMovedLines = 40000, kFrequentEvery = 4;
#else
constexpr std::uint32_t kMovedLines = 400000, kFrequentEvery = 10;
#endif
TEST(LineDiff, MovedBlocksWithAFrequentLineGetAValidScriptInBoundedTime) {
  std::mt19937 rng(4711);
  constexpr std::uint32_t kBlock = kMovedLines / 100;
  Ids left(kMovedLines);
  for (std::uint32_t k = 0; k < left.size(); ++k) left[k] = k % kFrequentEvery == 0 ? 0 : k;
  std::vector<Ids> blocks;
  for (std::size_t k = 0; k < left.size(); k += kBlock) {
    blocks.emplace_back(left.begin() + k, left.begin() + k + kBlock);
  }
  std::shuffle(blocks.begin(), blocks.end(), rng);
  Ids right;
  for (const auto& block : blocks) right.insert(right.end(), block.begin(), block.end());
  std::size_t kept_blocks;
  {
    Ids order;
    for (const auto& block : blocks) order.push_back(block[1]);
    kept_blocks = increasing_length(order);
  }
  Marks m = compare(left, right);
  expect_unchanged_lines_pair_up(left, right, m);
  expect_rows_follow_the_rules(left, right, rows_of(m));
  // At least the longest run of blocks in order is kept whole.
  EXPECT_GE(left.size() - count(m.left), kept_blocks * kBlock);
}

// Half the lines replaced by lines of their own: only the rest is searched.
TEST(LineDiff, HalfTheLinesChangedToUniqueOnesIsMinimal) {
  std::mt19937 rng(8);
  Ids left(200000), right;
  std::uint32_t unique = 5000;
  for (std::uint32_t k = 0; k < left.size(); ++k) left[k] = k % 5000;  // repeated lines too
  for (auto x : left) right.push_back(rng() % 2 ? x : unique++);
  Marks m = compare(left, right);
  std::size_t kept = 0;
  for (auto x : right) kept += x < 5000;
  EXPECT_EQ(left.size() - count(m.left), kept);
  EXPECT_EQ(right.size() - count(m.right), kept);
  expect_unchanged_lines_pair_up(left, right, m);
}

// GNU diff as the reference nobody here wrote: texts with long runs of one
// repeated line, blocks moved about and one-sided lines, through the whole
// comparison, must change exactly as many lines on each side.
TEST(LineDiff, ChangedLineCountsAgreeWithGnuDiffMinimal) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "kelvorin-line-diff-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::mt19937 rng(606);
  for (int round = 0; round < 12; ++round) {
    std::vector<std::string> left;
    for (int k = 0; k < 3000; ++k) {
      const auto roll = rng() % 10;
      left.push_back(roll < 3 ? "" : roll < 5 ? "}" : "line " + std::to_string(rng() % 400));
    }
    std::vector<std::string> right = left;
    // Move blocks, repeat a line many times, and change lines to unique ones.
    for (int moves = 0; moves < 6; ++moves) {
      const std::size_t at = rng() % (right.size() - 200), length = 1 + rng() % 200;
      std::vector<std::string> block(right.begin() + at, right.begin() + at + length);
      right.erase(right.begin() + at, right.begin() + at + length);
      const std::size_t to = rng() % right.size();
      right.insert(right.begin() + to, block.begin(), block.end());
    }
    right.insert(right.begin() + rng() % right.size(), 300 + rng() % 300, "}");
    for (auto& line : right) {
      if (rng() % (round % 2 ? 2 : 20) == 0) line = "unique " + std::to_string(rng());
    }
    if (round % 3 == 0) std::shuffle(right.begin(), right.begin() + 1500, rng);
    auto text_of = [](const std::vector<std::string>& lines) {
      std::string t;
      for (const auto& l : lines) t += l + "\n";
      return t;
    };
    const std::string lt = text_of(left), rt = text_of(right);
    std::ofstream(dir / "left.txt", std::ios::binary) << lt;
    std::ofstream(dir / "right.txt", std::ios::binary) << rt;
    const std::string command = "diff --minimal '" + (dir / "left.txt").string() + "' '" +
                                (dir / "right.txt").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::size_t diff_left = 0, diff_right = 0;
    char buffer[4096];
    bool line_start = true;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      if (line_start) {
        diff_left += std::strncmp(buffer, "< ", 2) == 0;
        diff_right += std::strncmp(buffer, "> ", 2) == 0;
      }
      line_start = std::strchr(buffer, '\n') != nullptr;
    }
    ASSERT_LE(WEXITSTATUS(::pclose(pipe)), 1);
    // Same ids for same lines, then the engine's own pipeline.
    std::map<std::string, std::uint32_t> ids;
    Ids l, r;
    for (const auto& line : left) l.push_back(ids.emplace(line, ids.size()).first->second);
    for (const auto& line : right) r.push_back(ids.emplace(line, ids.size()).first->second);
    Marks m = compare(l, r);
    EXPECT_EQ(count(m.left), diff_left) << round;
    EXPECT_EQ(count(m.right), diff_right) << round;
    expect_unchanged_lines_pair_up(l, r, m);
  }
  fs::remove_all(dir);
}

struct Row {
  RowKind kind;
  int left;   // -1: none
  int right;  // -1: none
  bool operator==(const Row&) const = default;
};

std::vector<Row> expand(const DiffRows& rows) {
  std::vector<Row> out;
  for (const RowRun& run : rows.runs) {
    for (std::uint32_t k = 0; k < run.length; ++k) {
      out.push_back({run.kind, run.has_left() ? static_cast<int>(run.left_start + k) : -1,
                     run.has_right() ? static_cast<int>(run.right_start + k) : -1});
    }
  }
  return out;
}

constexpr RowKind E = RowKind::kEqual, A = RowKind::kAdded, R = RowKind::kRemoved,
                  M = RowKind::kModified;

TEST(LineDiff, ThreeLeftLinesReplacedByOneGiveOneModifiedThenTwoRemoved) {
  // left: x a b c y ; right: x z y
  DiffRows rows = rows_of(compare({0, 1, 2, 3, 4}, {0, 5, 4}));
  EXPECT_EQ(expand(rows),
            (std::vector<Row>{{E, 0, 0}, {M, 1, 1}, {R, 2, -1}, {R, 3, -1}, {E, 4, 2}}));
  std::vector<std::string> unified;
  for (std::uint32_t p = 0; p < rows.unified_count; ++p) {
    RowAt at = row_at(rows, Layout::kUnified, run_at(rows, Layout::kUnified, p), p);
    unified.push_back(std::string(row_kind_word(at.display)) + "/" + at.side);
  }
  EXPECT_EQ(unified, (std::vector<std::string>{"equal/left", "removed/left", "added/right",
                                               "removed/left", "removed/left", "equal/left"}));
}

TEST(LineDiff, ChangesAreGroupedIntoOneBlockWhereEqualLinesAllowIt) {
  struct Case {
    const char* what;
    Ids left, right;
    std::vector<Row> rows;
  };
  const std::vector<Case> cases = {
      // An added line equal to its neighbour rests next to the other change.
      {"insertion slides onto the modification",
       {0, 1, 1, 2},
       {0, 1, 3},
       {{E, 0, 0}, {E, 1, 1}, {M, 2, 2}, {R, 3, -1}}},
      {"only added lines", {0, 1}, {0, 2, 3, 1}, {{E, 0, 0}, {A, -1, 1}, {A, -1, 2}, {E, 1, 3}}},
      {"only removed lines", {0, 1, 2}, {2}, {{R, 0, -1}, {R, 1, -1}, {E, 2, 0}}},
      {"everything different", {0, 1}, {2, 3, 4}, {{M, 0, 0}, {M, 1, 1}, {A, -1, 2}}},
      {"a repeated line removed from a run of them goes last",
       {7, 7, 7, 8},
       {7, 7, 8},
       {{E, 0, 0}, {E, 1, 1}, {R, 2, -1}, {E, 3, 2}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expand(rows_of(compare(c.left, c.right))), c.rows) << c.what;
  }
}

TEST(LineDiff, TwoEmptySidesGiveNoRows) {
  DiffRows rows = rows_of(compare({}, {}));
  EXPECT_TRUE(rows.runs.empty());
  EXPECT_EQ(rows.split_count, 0u);
  EXPECT_TRUE(change_buckets(rows, Layout::kSplit).empty());
  EXPECT_EQ(find_change(rows, Layout::kSplit, std::nullopt, Direction::kNext), std::nullopt);
}

TEST(LineDiff, FindChangeWalksChangePositionsOfEachLayout) {
  // rows: E, M, R, R, E, A, E   unified: E, r, a, R, R, E, A, E
  DiffRows rows = rows_of(compare({0, 1, 2, 3, 4, 6}, {0, 5, 4, 9, 6}));
  ASSERT_EQ(expand(rows),
            (std::vector<Row>{
                {E, 0, 0}, {M, 1, 1}, {R, 2, -1}, {R, 3, -1}, {E, 4, 2}, {A, -1, 3}, {E, 5, 4}}));
  struct Case {
    Layout layout;
    std::optional<std::uint64_t> from;
    Direction direction;
    std::optional<std::uint32_t> expected;
  };
  const auto next = Direction::kNext, prev = Direction::kPrevious;
  const auto split = Layout::kSplit, unified = Layout::kUnified;
  const Case cases[] = {
      {split, std::nullopt, next, 1},
      {split, std::nullopt, prev, 5},
      {split, 1, next, 2},
      {split, 3, next, 5},
      {split, 5, next, std::nullopt},
      {split, 1, prev, std::nullopt},
      {split, 0, prev, std::nullopt},
      {split, 4, prev, 3},
      {split, 999, prev, 5},
      {split, 999, next, std::nullopt},
      {unified, std::nullopt, next, 1},
      {unified, 1, next, 3},
      {unified, 2, prev, 1},
      {unified, 3, prev, 1},
      {unified, 4, next, 6},
      {unified, std::nullopt, prev, 6},
      {unified, 1, prev, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_change(rows, c.layout, c.from, c.direction), c.expected)
        << (c.layout == split ? "split" : "unified") << " from "
        << (c.from ? std::to_string(*c.from) : "none")
        << (c.direction == next ? " next" : " previous");
  }
}

TEST(LineDiff, ChangeBucketsSpreadPositionsOverAtMost256Buckets) {
  // 1000 left lines; every 10th replaced on the right.
  Ids left(1000), right(1000);
  for (std::uint32_t k = 0; k < 1000; ++k) left[k] = right[k] = k;
  for (std::uint32_t k = 0; k < 1000; k += 10) right[k] = 5000 + k;
  DiffRows rows = rows_of(compare(left, right));
  auto split = change_buckets(rows, Layout::kSplit);
  ASSERT_EQ(split.size(), 256u);
  std::uint64_t sum = 0;
  std::vector<std::uint32_t> expected(256);
  for (std::uint64_t p = 0; p < 1000; p += 10)
    ++expected[std::min<std::uint64_t>(256 * p / 1000, 255)];
  for (auto c : split) sum += c;
  EXPECT_EQ(sum, rows.change_count());
  EXPECT_EQ(split, expected);
  auto unified = change_buckets(rows, Layout::kUnified);
  ASSERT_EQ(unified.size(), 256u);
  // Small layouts get one bucket per row.
  DiffRows small = rows_of(compare({0, 1, 2}, {0, 3, 2}));
  EXPECT_EQ(change_buckets(small, Layout::kSplit), (std::vector<std::uint32_t>{0, 1, 0}));
  EXPECT_EQ(change_buckets(small, Layout::kUnified), (std::vector<std::uint32_t>{0, 1, 0, 0}));
}

TEST(LineDiff, SearchingBothDirectionsOnTwoThreadsGivesTheSameMarks) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    const std::uint32_t alphabet = 2 + rng() % 8;
    Ids a(rng() % 400), b;
    for (auto& x : a) x = rng() % alphabet;
    for (auto x : a) {
      if (rng() % 7 == 0) continue;
      if (rng() % 7 == 0) b.push_back(rng() % alphabet);
      b.push_back(x);
    }
    if (round % 5 == 0) std::swap(a, b);
    std::vector<std::uint8_t> alone_a(a.size()), alone_b(b.size());
    std::vector<std::uint8_t> paired_a(a.size()), paired_b(b.size());
    ASSERT_TRUE(diff_sequences(a.data(), a.size(), b.data(), b.size(), alone_a.data(),
                               alone_b.data(), CancelToken(), std::numeric_limits<int>::max()));
    ASSERT_TRUE(diff_sequences(a.data(), a.size(), b.data(), b.size(), paired_a.data(),
                               paired_b.data(), CancelToken(), 0));
    EXPECT_EQ(alone_a, paired_a) << round;
    EXPECT_EQ(alone_b, paired_b) << round;
  }
}

TEST(LineDiff, ACancelledSearchStopsAndSaysSo) {
  std::atomic<bool> flag{true};
  // Shared lines in another order, so there is something to search.
  Ids a = {1, 2, 3}, b = {3, 2, 1};
  std::vector<std::uint8_t> ca(3), cb(3);
  EXPECT_FALSE(diff_sequences(a.data(), 3, b.data(), 3, ca.data(), cb.data(), CancelToken(&flag)));
}

}  // namespace
}  // namespace kelvorin::engine
