// Starting comparison jobs and following them.

#include "command_table.hpp"
#include "comparison_job.hpp"
#include "job_entry.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

constexpr const char* kJobNotFound = "比較ジョブが見つかりません";

}  // namespace

void register_job_commands(CommandTable& table) {
  table.add({"native_start_comparison",
             {{"leftSourceId", ArgType::kString},
              {"rightSourceId", ArgType::kString},
              {"ignoreWhitespace", ArgType::kBoolean}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               return start_comparison(ctx.state, ctx.events, args.string("leftSourceId"),
                                       args.string("rightSourceId"),
                                       args.boolean("ignoreWhitespace"));
             }});

  table.add({"native_get_job_status",
             {{"jobId", ArgType::kString}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               auto state = ctx.state.lock();
               if (!state) return error(state.error());
               auto& jobs = state->data().jobs;
               auto it = jobs.find(args.string("jobId"));
               if (it == jobs.end()) return error(kJobNotFound);
               return job_status_json(*it->second);
             }});

  table.add({"native_cancel_job",
             {{"jobId", ArgType::kString}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               auto state = ctx.state.lock();
               if (!state) return error(state.error());
               auto& jobs = state->data().jobs;
               auto it = jobs.find(args.string("jobId"));
               if (it == jobs.end()) return error(kJobNotFound);
               // The work sees the flag at its next check and ends as cancelled;
               // for a finished job it changes nothing.
               it->second->cancel->store(true);
               return Json(nullptr);
             }});

  table.add({"native_abandon_job",
             {{"jobId", ArgType::kString}},
             [](CommandContext& ctx, const Args& args) -> Result<Json> {
               const std::string& id = args.string("jobId");
               {
                 auto state = ctx.state.lock();
                 if (!state) return error(state.error());
                 auto& jobs = state->data().jobs;
                 auto it = jobs.find(id);
                 if (it != jobs.end()) it->second->cancel->store(true);
               }
               // Waiting happens without the engine lock: the job needs it to
               // publish its last status before it stops.
               Status stopped = ctx.state.job_threads().wait(id);
               {
                 auto state = ctx.state.lock();
                 if (!state) return error(state.error());
                 state->data().jobs.erase(id);
               }
               if (!stopped) return error("比較ジョブの解放待機に失敗しました: " + stopped.error());
               return Json(nullptr);
             }});
}

}  // namespace kelvorin::engine
