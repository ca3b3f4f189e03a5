// Releasing what the page no longer refers to. Each succeeds with null, also
// for an identifier that is not (or no longer) registered.

#include "command_table.hpp"
#include "job_entry.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {

void register_release_commands(CommandTable& table) {
  table.add({"native_release_source",
             {{"sourceId", ArgType::kString}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               auto state = ctx.state.lock();
               if (!state) return error(state.error());
               state->data().sources.erase(args.string("sourceId"));
               return Json(nullptr);
             }});

  table.add({"native_release_job",
             {{"jobId", ArgType::kString}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               auto state = ctx.state.lock();
               if (!state) return error(state.error());
               auto& jobs = state->data().jobs;
               auto it = jobs.find(args.string("jobId"));
               if (it == jobs.end()) return Json(nullptr);
               // A job still at work is told to stop; its thread finds the entry gone
               // and publishes nothing more.
               if (!is_final(it->second->phase)) it->second->cancel->store(true);
               jobs.erase(it);
               return Json(nullptr);
             }});

  table.add({"native_release_session",
             {{"sessionId", ArgType::kString}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               auto state = ctx.state.lock();
               if (!state) return error(state.error());
               state->data().sessions.erase(args.string("sessionId"));
               return Json(nullptr);
             }});
}

}  // namespace kelvorin::engine
