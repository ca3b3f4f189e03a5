// The source registry's command: picking a file (releasing one is with the
// other release commands).

#include <atomic>
#include <memory>

#include "command_table.hpp"
#include "source_registry.hpp"

namespace kelvorin::engine {
namespace {

struct PickArgs {
  std::string side;
};

struct ReopenArgs {
  std::string restore_token;
};

}  // namespace

void register_source_commands(CommandTable& table) {
  // One file chooser at a time: a second pick while one is open is refused
  // rather than queued, so stray or repeated calls never stack up dialogs the
  // user has to dismiss one after the other.
  auto dialog_open = std::make_shared<std::atomic<bool>>(false);
  table.add(deferred_command<PickArgs>(
      "native_pick_source",
      {enum_arg("side", &PickArgs::side, {{"left", "left"}, {"right", "right"}})},
      [dialog_open](CommandContext& ctx, PickArgs& args, Reply reply) {
        if (dialog_open->exchange(true)) {
          return reply(
              error("ファイルを選択するダイアログがすでに開いています。先に閉じてください"));
        }
        // The command waits for the dialog without holding a worker; the answer arrives on one.
        NativeEngineState& state = ctx.state;
        try {
          ctx.dialogs.request_file(pick_request(args.side),
                                   [&state, dialog_open, reply](PickedFile chosen) {
                                     dialog_open->store(false);
                                     reply(register_picked_source(state, chosen));
                                   });
        } catch (...) {
          dialog_open->store(false);
          throw;
        }
      }));
  table.returns("native_pick_source", ResultKind::kObjectOrNull);

  table.add(command<ReopenArgs>("native_reopen_source",
                                {arg("restoreToken", &ReopenArgs::restore_token)},
                                [](CommandContext& ctx, ReopenArgs& args) -> Result<Json> {
                                  return reopen_picked_source(ctx.state, args.restore_token);
                                }));
  table.returns("native_reopen_source", ResultKind::kObject);
}

}  // namespace kelvorin::engine
