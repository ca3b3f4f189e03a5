// Searching a finished comparison: the scan over rows in both layouts, and
// the search job through its commands.

#include "text_search.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command_table.hpp"
#include "line_comparison.hpp"
#include "native_engine_state.hpp"
#include "result_session.hpp"
#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

using test::side_of;

// Searches a small comparison built in memory, first by calling search_rows directly, then as a
// job that is started, polled and released through the command table. session_of follows a fixed
// order: both sides are decoded and split, compare_lines fills one byte vector per side,
// build_rows turns these into rows, and finish_session comes last. The SearchCommands fixture
// stores such a session in the engine state under the id that the commands name. Expected
// positions throughout depend on the layout, since a modified row is one row when split and two
// when unified.
std::shared_ptr<ResultSession> session_of(const std::string& left, const std::string& right) {
  auto s = std::make_shared<ResultSession>();
  s->session_id = "session-search-test";
  s->left = side_of(left);
  s->right = side_of(right);
  std::vector<std::uint8_t> lc, rc;
  EXPECT_TRUE(compare_lines(s->left, s->right, false, CancelToken(), &lc, &rc));
  s->rows = build_rows(lc.data(), lc.size(), rc.data(), rc.size(), nullptr, CancelToken());
  finish_session(*s);
  return s;
}

// Keeps only the hit, so a cancelled scan and a search without a match look alike here; a test
// that cares about the outcome calls search_rows itself. `from` and the position in the hit both
// count rows of the given layout, and an empty `from` starts at the first row, or at the last when
// going backwards.
std::optional<SearchHit> find(const ResultSession& s, const std::string& query, Layout layout,
                              std::optional<std::uint64_t> from, Direction direction,
                              bool case_sensitive = false) {
  SearchRequest request{query, layout, from, direction, case_sensitive};
  SearchResult result = search_rows(s, request, nullptr, CancelToken());
  return result.hit;
}

// Rows (split): 0 "alpha", 1 modified "beta"/"BETA two", 2 removed "gamma",
// 3 equal "delta", 4 added "Omega".
// Unified: 0 alpha, 1 beta(removed), 2 BETA two(added), 3 gamma, 4 delta, 5 Omega.
const char* kLeft = "alpha\nbeta\ngamma\ndelta\n";
// Changing either text moves the positions that the tests below expect, those of the command tests
// included.
const char* kRight = "alpha\nBETA two\ndelta\nOmega\n";

TEST(TextSearch, FindsTheNextAndPreviousRowOnEitherSideAndWrapsAround) {
  auto s = session_of(kLeft, kRight);
  // An empty `position` means that no hit is expected, and the two flags after it are then not
  // looked at.
  struct Case {
    const char* query;
    Layout layout;
    std::optional<std::uint64_t> from;
    Direction direction;
    std::optional<std::uint32_t> position;
    bool right_side;
    bool wrapped;
  };
  // The scan starts beside `from`, not on it: "a" from row 3 finds "Omega" in row 4, although
  // "delta" in row 3 holds an "a" too. "delta" backwards from row 1 passes row 0, goes on at row 4
  // and reaches row 3, hence wrapped. Split row 1 holds "beta" on both sides when case is ignored,
  // and the left side is the one reported.
  const Case cases[] = {
      {"omega", Layout::kSplit, std::nullopt, Direction::kNext, 4, true, false},
      {"two", Layout::kSplit, std::nullopt, Direction::kNext, 1, true, false},
      {"a", Layout::kSplit, 3, Direction::kNext, 4, true, false},
      {"alpha", Layout::kSplit, 2, Direction::kNext, 0, false, true},
      {"delta", Layout::kSplit, 1, Direction::kPrevious, 3, false, true},
      {"beta", Layout::kSplit, std::nullopt, Direction::kPrevious, 1, false, false},
      // In the unified layout each entry matches on the side it shows only.
      {"two", Layout::kUnified, std::nullopt, Direction::kNext, 2, true, false},
      {"beta", Layout::kUnified, 1, Direction::kNext, 2, true, false},
      {"gamma", Layout::kUnified, 5, Direction::kPrevious, 3, false, false},
      {"nowhere", Layout::kSplit, std::nullopt, Direction::kNext, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    auto hit = find(*s, c.query, c.layout, c.from, c.direction);
    // Both are present or both absent after this, so c.position can be dereferenced once a hit is
    // known to exist.
    ASSERT_EQ(hit.has_value(), c.position.has_value());
    if (!hit) continue;
    EXPECT_EQ(hit->position, *c.position);
    EXPECT_EQ(hit->right_side, c.right_side);
    EXPECT_EQ(hit->wrapped, c.wrapped);
  }
}

TEST(TextSearch, CaseSensitivityAndTheStartingRowComingLast) {
  auto s = session_of(kLeft, kRight);
  EXPECT_FALSE(find(*s, "omega", Layout::kSplit, std::nullopt, Direction::kNext, true));
  EXPECT_TRUE(find(*s, "Omega", Layout::kSplit, std::nullopt, Direction::kNext, true));
  // The only match is the row searched from: found after going all the way round.
  auto self = find(*s, "gamma", Layout::kSplit, 2, Direction::kNext);
  ASSERT_TRUE(self);
  EXPECT_EQ(self->position, 2u);
  EXPECT_TRUE(self->wrapped);
  EXPECT_TRUE(line_holds("日本語のテキスト", "テキスト", false));
  // A query longer than the line is simply not found, even though the line is a prefix of it.
  EXPECT_FALSE(line_holds("ab", "abc", false));
}

TEST(TextSearch, AgreesWithAPlainScanOnAGeneratedResult) {
  std::string left, right;
  for (int k = 0; k < 3000; ++k) {
    left += "row " + std::to_string(k) + (k % 7 == 0 ? " needle" : "") + "\n";
    right += "row " + std::to_string(k) + (k % 11 == 0 ? " NEEDLE" : "") + "\n";
  }
  auto s = session_of(left, right);
  // Reference: every split row whose left or right line holds the word.
  std::vector<std::uint32_t> expected;
  for (std::uint32_t p = 0; p < s->rows.split_count; ++p) {
    // run_at finds the run that holds row p, and row_at turns the two into line numbers. A side
    // without a line in that row is empty, so it is tested before it is dereferenced.
    RowAt at = row_at(s->rows, Layout::kSplit, run_at(s->rows, Layout::kSplit, p), p);
    auto holds = [](std::string_view line) { return line_holds(line, "needle", false); };
    if ((at.left && holds(line_at(s->left.view(), s->left.lines, *at.left))) ||
        (at.right && holds(line_at(s->right.view(), s->right.lines, *at.right)))) {
      expected.push_back(p);
    }
  }
  // Guards against a reference that is nearly empty and would agree too easily. The word is on 429
  // lines at the left and 273 at the right, 39 of them shared, so 663 line numbers carry it.
  ASSERT_GT(expected.size(), 500u);
  std::vector<std::uint32_t> found;
  // Empty for the first search, so that row 0, itself a match, can be found without wrapping. Each
  // later search goes on from the last hit.
  std::optional<std::uint64_t> from;
  for (;;) {
    auto hit = find(*s, "needle", Layout::kSplit, from, Direction::kNext);
    ASSERT_TRUE(hit);
    // After the last match the scan comes round to the first one again. Stopping before the push
    // keeps that row from being listed twice, and is what ends the loop.
    if (hit->wrapped) break;
    found.push_back(hit->position);
    from = hit->position;
  }
  EXPECT_EQ(found, expected);
}

TEST(TextSearch, ACancelledScanStops) {
  auto s = session_of(kLeft, kRight);
  // Raised before the scan begins. "alpha" is in row 0, so a scan that did not look at the token
  // would report a hit instead. The token is given the flag's address, so the flag must outlive
  // the search.
  std::atomic<bool> flag{true};
  SearchResult result =
      search_rows(*s, SearchRequest{"alpha", Layout::kSplit, std::nullopt, Direction::kNext, false},
                  nullptr, CancelToken(&flag));
  EXPECT_EQ(result.outcome, SearchOutcome::kCancelled);
}

// GoogleTest makes a new fixture object for each test, so a session or job released in one test is
// not missed in another.
class SearchCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    register_all_commands(table_);
    // The lock is held only until SetUp returns, so the commands that the tests call later do not
    // run under it.
    auto state = state_.lock();
    ASSERT_TRUE(state);
    state->data().sessions.add("session-search-test", session_of(kLeft, kRight));
  }
  Result<Json> call(const std::string& name, const Json& args) {
    return table_.call(name, args, context_);
  }
  // Polls until the phase is no longer "running", with 2000 tries and a pause of at least a
  // millisecond after each. Any other phase ends the wait, failures included, so callers must
  // check the phase themselves. A failed call or running out of tries fails the test and gives
  // back a null Json.
  Json wait_final(const std::string& id) {
    for (int i = 0; i < 2000; ++i) {
      auto status = call("native_get_search_status", {{"searchId", id}});
      EXPECT_TRUE(status) << status.error();
      if (!status) return Json();
      if ((*status)["phase"] != "running") return *status;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "search did not finish";
    return Json();
  }

  CommandTable table_;
  NativeEngineState state_;
  NoDialogs dialogs_;
  NoEvents events_;
  // Declared last because members are built in the order of their declaration, and this one is
  // given the three above it.
  CommandContext context_{state_, dialogs_, events_};
};

TEST_F(SearchCommands, AJobFindsTheRowAndIsReleased) {
  auto started = call("native_start_search", {{"sessionId", "session-search-test"},
                                              {"query", "Omega"},
                                              {"layout", "split"},
                                              {"direction", "next"},
                                              {"caseSensitive", false}});
  ASSERT_TRUE(started) << started.error();
  const std::string id = (*started)["searchId"];
  EXPECT_TRUE(id.starts_with("search-"));
  Json status = wait_final(id);
  // Compares the whole status as text, so an added, renamed or reordered key fails here too.
  // "Omega" is only on the right, in split row 4.
  EXPECT_EQ(status.dump(), R"({"searchId":")" + id +
                               R"(","phase":"completed","progress":100,"position":4,)"
                               R"("side":"right","wrapped":false,"error":null})");
  EXPECT_TRUE(call("native_release_search", {{"searchId", id}}));
  // Once released, the id is answered with the same error as an id that never existed.
  auto gone = call("native_get_search_status", {{"searchId", id}});
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "検索ジョブが見つかりません");
}

TEST_F(SearchCommands, RefusesWhatCannotBeSearchedWithItsMessage) {
  struct Case {
    Json args;
    const char* message;
  };
  // Each row has one thing wrong: an unknown session, an empty query, a query one byte over the
  // limit of 4096, or one with a line break.
  const Case cases[] = {
      {{{"sessionId", "session-x"}, {"query", "a"}},
       "比較セッションは期限切れです。もう一度比較してください"},
      {{{"sessionId", "session-search-test"}, {"query", ""}}, "検索する文字列を入力してください"},
      {{{"sessionId", "session-search-test"}, {"query", std::string(4097, 'a')}},
       "検索する文字列が長すぎます（4096バイトまで）"},
      {{{"sessionId", "session-search-test"}, {"query", "a\nb"}},
       "改行を含む文字列は検索できません"},
  };
  for (const Case& c : cases) {
    // The remaining arguments are filled in with valid values, so the refusal can only come from
    // the session or the query.
    Json args = c.args;
    args["layout"] = "split";
    args["direction"] = "next";
    args["caseSensitive"] = true;
    auto result = call("native_start_search", args);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
  auto cancel = call("native_cancel_search", {{"searchId", "search-none"}});
  ASSERT_FALSE(cancel);
  EXPECT_EQ(cancel.error(), "検索ジョブが見つかりません");
  // Cancelling an unknown job is an error, but releasing one succeeds, so a caller may release
  // without knowing whether the job still exists.
  EXPECT_TRUE(call("native_release_search", {{"searchId", "search-none"}}));
}

TEST_F(SearchCommands, ASearchOutlivesTheReleaseOfItsSession) {
  auto started = call("native_start_search", {{"sessionId", "session-search-test"},
                                              {"query", "delta"},
                                              {"layout", "unified"},
                                              {"direction", "previous"},
                                              {"caseSensitive", true}});
  ASSERT_TRUE(started);
  // The job may still be running at this point or may already be done; in both cases it must
  // complete with its result.
  ASSERT_TRUE(call("native_release_session", {{"sessionId", "session-search-test"}}));
  Json status = wait_final((*started)["searchId"]);
  EXPECT_EQ(status["phase"], "completed");
  // With no starting row the scan goes back from the last unified entry, 5, to "delta" at 4; in
  // the split layout the same line is row 3.
  EXPECT_EQ(status["position"], 4);
  EXPECT_TRUE(call("native_release_search", {{"searchId", (*started)["searchId"]}}));
}

}  // namespace
}  // namespace kelvorin::engine
