// Reading a finished comparison: its summary, pages of rows, and the way from
// one change to the next. Each read holds the engine lock only to find the
// session, then works on its shared, unchanging copy.

#include <memory>

#include "command_table.hpp"
#include "native_engine_state.hpp"
#include "result_session.hpp"

namespace kelvorin::engine {
namespace {

Result<std::shared_ptr<const ResultSession>> find_session(CommandContext& ctx,
                                                          const std::string& id) {
  auto state = ctx.state.lock();
  if (!state) return error(state.error());
  auto session = state->data().sessions.find(id);
  if (!session) return error("比較セッションは期限切れです。もう一度比較してください");
  return session;
}

Layout layout_of(const Args& args) {
  return args.string("layout") == "unified" ? Layout::kUnified : Layout::kSplit;
}

}  // namespace

void register_session_commands(CommandTable& table) {
  table.add({"native_get_comparison_summary",
             {{"sessionId", ArgType::kString}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               auto session = find_session(ctx, args.string("sessionId"));
               if (!session) return error(session.error());
               return summary_json(**session);
             }});

  table.add({"native_get_diff_page",
             {{"sessionId", ArgType::kString},
              {"layout", ArgType::kEnum, true, {"split", "unified"}},
              {"start", ArgType::kInteger},
              {"limit", ArgType::kInteger, false}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               auto session = find_session(ctx, args.string("sessionId"));
               if (!session) return error(session.error());
               return page_json(**session, layout_of(args), args.integer("start"),
                                args.optional_integer("limit"));
             }});

  table.add({"native_find_change",
             {{"sessionId", ArgType::kString},
              {"layout", ArgType::kEnum, true, {"split", "unified"}},
              {"fromIndex", ArgType::kInteger, false},
              {"direction", ArgType::kEnum, true, {"previous", "next"}}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               auto session = find_session(ctx, args.string("sessionId"));
               if (!session) return error(session.error());
               const Direction direction =
                   args.string("direction") == "previous" ? Direction::kPrevious : Direction::kNext;
               auto found = find_change((*session)->rows, layout_of(args),
                                        args.optional_integer("fromIndex"), direction);
               return found ? Json(*found) : Json(nullptr);
             }});
}

}  // namespace kelvorin::engine
