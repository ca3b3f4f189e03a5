// The source registry's command: picking a file (releasing one is with the
// other release commands).

#include "command_table.hpp"
#include "source_registry.hpp"

namespace kelvorin::engine {

void register_source_commands(CommandTable& table) {
  // Any side but "right" picks the left file.
  table.add({"native_pick_source",
             {{"side", ArgType::kString}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               return pick_source(ctx.state, ctx.dialogs, args.string("side"));
             }});
}

}  // namespace kelvorin::engine
