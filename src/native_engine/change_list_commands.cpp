// The change list of a finished comparison, read a page of hunks at a time.

#include <memory>

#include "change_list.hpp"
#include "command_table.hpp"
#include "native_engine_state.hpp"
#include "result_session.hpp"

namespace kelvorin::engine {
namespace {

// start and limit count hunks, while position is a row position in the chosen layout; without it
// the reply's positionChange is null.
struct ChangeListArgs {
  std::string session_id;
  Layout layout = Layout::kSplit;
  std::uint64_t start = 0;
  std::uint64_t limit = 0;
  std::optional<std::uint64_t> position;
};

}  // namespace

void register_change_list_commands(CommandTable& table) {
  table.add(command<ChangeListArgs>(
      "native_list_changes",
      {arg("sessionId", &ChangeListArgs::session_id),
       enum_arg("layout", &ChangeListArgs::layout,
                {{"split", Layout::kSplit}, {"unified", Layout::kUnified}}),
       arg("start", &ChangeListArgs::start), arg("limit", &ChangeListArgs::limit),
       arg("position", &ChangeListArgs::position)},
      [](CommandContext& ctx, ChangeListArgs& args) -> Result<Json> {
        // The state lock covers only the lookup. The shared pointer keeps the session alive while
        // the page is built after the lock is released, even if the store drops it meanwhile.
        std::shared_ptr<const ResultSession> session;
        {
          auto state = ctx.state.lock();
          if (!state) return error(state.error());
          session = state->data().sessions.find(args.session_id);
        }
        if (!session) return error("比較セッションは期限切れです。もう一度比較してください");
        // limit goes through as the page sent it; change_page_json caps it at kMaxChangePage.
        return change_page_json(*session, args.layout, args.start, args.limit, args.position);
      }));
  table.returns("native_list_changes", ResultKind::kObject);
}

}  // namespace kelvorin::engine
