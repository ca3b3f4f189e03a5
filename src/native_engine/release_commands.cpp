// Releasing what the page no longer refers to. Each succeeds with null, also
// for an identifier that is not (or no longer) registered.

#include "command_table.hpp"
#include "job_entry.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

struct SourceArgs {
  std::string source_id;
};
struct JobArgs {
  std::string job_id;
};
struct SessionArgs {
  std::string session_id;
};

}  // namespace

void register_release_commands(CommandTable& table) {
  table.add(command<SourceArgs>("native_release_source", {arg("sourceId", &SourceArgs::source_id)},
                                [](CommandContext& ctx, SourceArgs& args) -> Result<Json> {
                                  // The guard lives until the handler returns, so the erasure
                                  // happens under the lock.
                                  auto state = ctx.state.lock();
                                  // The one failure raised here: once the state is unusable, a
                                  // release reports that instead of null.
                                  if (!state) return error(state.error());
                                  // Erasing an absent key from the map does nothing, so releasing
                                  // twice gives the same null.
                                  state->data().sources.erase(args.source_id);
                                  return Json(nullptr);
                                }));
  table.returns("native_release_source", ResultKind::kNull);

  table.add(command<JobArgs>("native_release_job", {arg("jobId", &JobArgs::job_id)},
                             [](CommandContext& ctx, JobArgs& args) -> Result<Json> {
                               auto state = ctx.state.lock();
                               if (!state) return error(state.error());
                               // This reference points into the guarded data and may be used only
                               // while `state` holds the lock.
                               auto& jobs = state->data().jobs;
                               auto it = jobs.find(args.job_id);
                               // The phase and the cancel flag are reached through the iterator
                               // below, so an unknown job must leave here.
                               if (it == jobs.end()) return Json(nullptr);
                               // A job still at work is told to stop; its thread finds the entry
                               // gone and publishes nothing more.
                               if (!is_final(it->second->phase)) it->second->cancel->store(true);
                               // Must come after the cancel flag is set, since it ends the
                               // iterator. It drops only the map's own share of the entry; a
                               // thread holding another shared_ptr to it keeps it alive.
                               jobs.erase(it);
                               return Json(nullptr);
                             }));
  table.returns("native_release_job", ResultKind::kNull);

  table.add(command<SessionArgs>("native_release_session",
                                 {arg("sessionId", &SessionArgs::session_id)},
                                 [](CommandContext& ctx, SessionArgs& args) -> Result<Json> {
                                   auto state = ctx.state.lock();
                                   if (!state) return error(state.error());
                                   // Touches only the session store; job entries are left as they
                                   // are.
                                   state->data().sessions.erase(args.session_id);
                                   return Json(nullptr);
                                 }));
  table.returns("native_release_session", ResultKind::kNull);
}

}  // namespace kelvorin::engine
