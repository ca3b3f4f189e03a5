// Reading a finished comparison: its summary, pages of rows, and the way from
// one change to the next. Each read holds the engine lock only to find the
// session, then works on its shared, unchanging copy.

#include <memory>

#include "command_table.hpp"
#include "native_engine_state.hpp"
#include "page_json.hpp"
#include "result_session.hpp"

namespace kelvorin::engine {
namespace {

// Answers the page's read requests from sessions that are already built, without changing them.
// Each command first calls find_session, which turns a failed state lock or an unknown id into an
// error the page can show, and otherwise returns a shared pointer. That pointer keeps the session
// alive until the answer is built, even if the store drops it meanwhile. The summary, page or
// change position is then computed with the engine lock already released.
Result<std::shared_ptr<const ResultSession>> find_session(CommandContext& ctx,
                                                          const std::string& id) {
  auto state = ctx.state.lock();
  if (!state) return error(state.error());
  auto session = state->data().sessions.find(id);
  if (!session) return error("比較セッションは期限切れです。もう一度比較してください");
  return session;
}

const std::vector<std::pair<std::string, Layout>> kLayouts = {{"split", Layout::kSplit},
                                                              {"unified", Layout::kUnified}};

struct SessionArgs {
  std::string session_id;
};

struct PageArgs {
  std::string session_id;
  Layout layout = Layout::kSplit;
  std::uint64_t start = 0;
  std::optional<std::uint64_t> limit;
};

struct FindArgs {
  std::string session_id;
  Layout layout = Layout::kSplit;
  std::optional<std::uint64_t> from_index;
  Direction direction = Direction::kNext;
};

}  // namespace

void register_session_commands(CommandTable& table) {
  table.add(command<SessionArgs>("native_get_comparison_summary",
                                 {arg("sessionId", &SessionArgs::session_id)},
                                 [](CommandContext& ctx, SessionArgs& args) -> Result<Json> {
                                   auto session = find_session(ctx, args.session_id);
                                   if (!session) return error(session.error());
                                   // The first dereference takes the pointer out of the Result,
                                   // the second reaches the session; both are valid only after the
                                   // check above.
                                   return summary_json(**session);
                                 }));
  table.returns("native_get_comparison_summary", ResultKind::kObject);

  table.add(command<PageArgs>(
      "native_get_diff_page",
      {arg("sessionId", &PageArgs::session_id), enum_arg("layout", &PageArgs::layout, kLayouts),
       arg("start", &PageArgs::start), arg("limit", &PageArgs::limit)},
      [](CommandContext& ctx, PageArgs& args) -> Result<Json> {
        auto session = find_session(ctx, args.session_id);
        if (!session) return error(session.error());
        // The page is written straight to text and wrapped as it is, so no JSON value is built for
        // each row.
        return prewritten_json(page_json_text(**session, args.layout, args.start, args.limit));
      }));
  table.returns("native_get_diff_page", ResultKind::kObject);

  table.add(command<FindArgs>(
      "native_find_change",
      {arg("sessionId", &FindArgs::session_id), enum_arg("layout", &FindArgs::layout, kLayouts),
       arg("fromIndex", &FindArgs::from_index),
       enum_arg("direction", &FindArgs::direction,
                {{"previous", Direction::kPrevious}, {"next", Direction::kNext}})},
      [](CommandContext& ctx, FindArgs& args) -> Result<Json> {
        auto session = find_session(ctx, args.session_id);
        if (!session) return error(session.error());
        auto found = find_change((*session)->rows, args.layout, args.from_index, args.direction);
        // The test is whether a change was found, not its value, so position 0 is returned as 0
        // and only a missing change gives null.
        return found ? Json(*found) : Json(nullptr);
      }));
  table.returns("native_find_change", ResultKind::kIntegerOrNull);
}

}  // namespace kelvorin::engine
