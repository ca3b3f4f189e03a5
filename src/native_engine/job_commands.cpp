// Starting comparison jobs and following them.

#include "command_table.hpp"
#include "comparison_job.hpp"
#include "job_entry.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

// Shared by the status and cancel commands; abandoning treats an unknown id as already released
// instead.
constexpr const char* kJobNotFound = "比較ジョブが見つかりません";

// Both source ids start empty and are passed on as received, so judging them is left to
// `start_comparison`.
struct StartArgs {
  std::string left_source_id;
  std::string right_source_id;
  bool ignore_whitespace = false;
};

// Shared by the three commands that follow a job already started.
struct JobArgs {
  std::string job_id;
};

}  // namespace

// Each command is added together with the kind of result it returns: an object for start and
// status, null for cancel and abandon. A handler whose result changes shape needs its `returns`
// line changed too.
void register_job_commands(CommandTable& table) {
  table.add(command<StartArgs>("native_start_comparison",
                               {arg("leftSourceId", &StartArgs::left_source_id),
                                arg("rightSourceId", &StartArgs::right_source_id),
                                arg("ignoreWhitespace", &StartArgs::ignore_whitespace)},
                               [](CommandContext& ctx, StartArgs& args) -> Result<Json> {
                                 // The handler takes no engine lock of its own here, unlike the
                                 // ones below; it hands over the state and the event sink.
                                 return start_comparison(ctx.state, ctx.events, args.left_source_id,
                                                         args.right_source_id,
                                                         args.ignore_whitespace);
                               }));
  table.returns("native_start_comparison", ResultKind::kObject);

  table.add(command<JobArgs>("native_get_job_status", {arg("jobId", &JobArgs::job_id)},
                             [](CommandContext& ctx, JobArgs& args) -> Result<Json> {
                               // The guard lives until the handler returns, so the entry is turned
                               // into JSON while no reporter can change it halfway.
                               auto state = ctx.state.lock();
                               if (!state) return error(state.error());
                               auto& jobs = state->data().jobs;
                               auto it = jobs.find(args.job_id);
                               if (it == jobs.end()) return error(kJobNotFound);
                               return job_status_json(*it->second);
                             }));
  table.returns("native_get_job_status", ResultKind::kObject);

  table.add(command<JobArgs>("native_cancel_job", {arg("jobId", &JobArgs::job_id)},
                             [](CommandContext& ctx, JobArgs& args) -> Result<Json> {
                               // Cancelling only raises the flag and returns at once. The phase is
                               // changed later by the job's own reporter, so a status read
                               // straight after may still say running.
                               auto state = ctx.state.lock();
                               if (!state) return error(state.error());
                               auto& jobs = state->data().jobs;
                               auto it = jobs.find(args.job_id);
                               if (it == jobs.end()) return error(kJobNotFound);
                               // The work sees the flag at its next check and ends as
                               // cancelled; for a finished job it changes nothing.
                               it->second->cancel->store(true);
                               return Json(nullptr);
                             }));
  table.returns("native_cancel_job", ResultKind::kNull);

  // Abandoning raises the flag, waits for the thread and then drops the entry, in that order:
  // erasing first would leave the reporter without an entry for its last status. It blocks until
  // the work has returned, hence the class `kJobWait`.
  table.add(command<JobArgs>(
      "native_abandon_job", {arg("jobId", &JobArgs::job_id)},
      [](CommandContext& ctx, JobArgs& args) -> Result<Json> {
        const std::string& id = args.job_id;
        {
          auto state = ctx.state.lock();
          if (!state) return error(state.error());
          auto& jobs = state->data().jobs;
          auto it = jobs.find(id);
          // An id without an entry is no error: the wait then finds no thread, the erase removes
          // nothing, and abandoning twice succeeds.
          if (it != jobs.end()) it->second->cancel->store(true);
        }
        // Waiting happens without the engine lock: the job needs it to
        // publish its last status before it stops.
        Status stopped = ctx.state.job_threads().wait(id);
        {
          // The lock was released during the wait, so the state is locked anew and the entry
          // erased by id rather than through the earlier iterator.
          auto state = ctx.state.lock();
          if (!state) return error(state.error());
          state->data().jobs.erase(id);
        }
        // Checked only after the erase, so a job whose work ended with an exception is still
        // forgotten.
        if (!stopped) return error("比較ジョブの解放待機に失敗しました: " + stopped.error());
        return Json(nullptr);
      },
      CommandClass::kJobWait));
  table.returns("native_abandon_job", ResultKind::kNull);
}

}  // namespace kelvorin::engine
