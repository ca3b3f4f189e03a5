/*
 * Admits a comparison under the engine lock and then carries it out on a job thread.
 * start_comparison prunes old jobs, checks the limits and both sources, stores the job and starts
 * the thread with its own JobRequest. run_comparison_job takes both texts through reading,
 * comparing and row building into a ResultSession, and reports a rising percentage on the way. The
 * two sides share the cancel flag, which is tested between the steps, and an advance that returns
 * false between steps also ends the work.
 */
#include "comparison_job.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine_ids.hpp"
#include "job_entry.hpp"
#include "job_reporter.hpp"
#include "line_comparison.hpp"
#include "result_session.hpp"
#include "source_reader.hpp"

namespace kelvorin::engine {
namespace {

// Maps done out of total onto the range that begins at from. For example, scaled(1, 33, 50, 200)
// is 1 + 33 * 50 / 200 = 9. The min keeps a file that grew since it was registered from pushing
// the value past its range, and a total of zero would otherwise divide by zero.
int scaled(int from, int span, std::uint64_t done, std::uint64_t total) {
  if (total == 0) return from;
  return from + static_cast<int>(static_cast<std::uint64_t>(span) * std::min(done, total) / total);
}

}  // namespace

void run_comparison_job(NativeEngineState& state, EventSink& events, const JobRequest& request) {
  JobReporter report(state, events, request.job_id);
  const CancelToken cancel(request.cancel.get());
  if (cancel.requested()) return report.cancelled();
  if (!report.enter_running()) return;

  std::shared_ptr<FileSystem> files = state.file_system();
  // Set up before the left file is read and collected by finish after it. It is declared after
  // files, so it is destroyed first, while the file system it was given still exists.
  BackgroundRead right_read(*files, request.right, *request.cancel);
  auto left = read_source(*files, request.left, cancel, [&](std::uint64_t done) {
    report.advance(scaled(1, 33, done, request.left.size), "readingLeft");
  });
  // Cancellation is tested before the read's own error, so a read that ended because of the cancel
  // is reported as cancelled and not as failed.
  if (cancel.requested()) return report.cancelled();
  if (!left) return report.fail(left.error());

  if (!report.advance(34, "readingRight")) return;
  if (cancel.requested()) return report.cancelled();
  auto right = right_read.finish([&](std::uint64_t done) {
    report.advance(scaled(34, 33, done, request.right.size), "readingRight");
  });
  if (cancel.requested()) return report.cancelled();
  if (!right) return report.fail(right.error());

  if (!report.advance(68, "comparing")) return;
  std::vector<std::uint8_t> left_changed, right_changed;
  if (!compare_lines(*left, *right, request.ignore_whitespace, cancel, &left_changed,
                     &right_changed)) {
    return report.cancelled();
  }

  if (cancel.requested()) return report.cancelled();
  if (!report.advance(88, "indexing")) return;
  // The same unit that build_rows reports, lines passed on both sides together, so this stage runs
  // from 88 to at most 97 before the 98 below.
  const std::uint64_t operations = left_changed.size() + right_changed.size();
  DiffRows rows = build_rows(
      left_changed.data(), left_changed.size(), right_changed.data(), right_changed.size(),
      [&](std::size_t done) { report.advance(scaled(88, 9, done, operations), "indexing"); },
      cancel);
  if (cancel.requested()) return report.cancelled();
  // Swapping with an empty vector gives the memory back at once, whereas clear would keep the
  // capacity while the session is built.
  std::vector<std::uint8_t>().swap(left_changed);
  std::vector<std::uint8_t>().swap(right_changed);
  if (!report.advance(98, "indexing")) return;

  if (cancel.requested()) return report.cancelled();
  if (!report.advance(99, "finalizing")) return;
  auto session = std::make_shared<ResultSession>();
  session->session_id = new_identifier("session");
  session->left = std::move(*left);
  session->right = std::move(*right);
  session->rows = std::move(rows);
  finish_session(*session);
  report.complete(std::move(session), *request.cancel);
}

Result<Json> start_comparison(NativeEngineState& state, EventSink& events,
                              const std::string& left_source_id, const std::string& right_source_id,
                              bool ignore_whitespace) {
  // Held to the end of the function, so the count of active jobs and the insertion are one step
  // and two starts cannot both take the last slot.
  auto guard = state.lock();
  if (!guard) return error(guard.error());
  EngineData& data = guard->data();

  if (data.jobs.size() >= kMaxJobs) {
    std::vector<std::pair<std::uint64_t, std::string>> finished;
    for (const auto& [id, job] : data.jobs) {
      if (is_final(job->phase)) finished.emplace_back(job->sequence, id);
    }
    // The pairs sort by sequence, so the oldest finished jobs go first. With 64 jobs of which 2
    // are active, 62 are candidates and the 32 oldest are erased; active jobs are not touched.
    std::sort(finished.begin(), finished.end());
    for (std::size_t k = 0; k < finished.size() && k < kPrunedJobs; ++k) {
      data.jobs.erase(finished[k].second);
    }
  }
  const auto active = std::count_if(data.jobs.begin(), data.jobs.end(), [](const auto& entry) {
    return !is_final(entry.second->phase);
  });
  if (static_cast<std::size_t>(active) >= kMaxActiveJobs) {
    return error("同時に実行できるネイティブ比較は2件までです");
  }
  auto left = data.sources.find(left_source_id);
  if (left == data.sources.end()) {
    return error("左ファイルのハンドルは期限切れです。選び直してください");
  }
  auto right = data.sources.find(right_source_id);
  if (right == data.sources.end()) {
    return error("右ファイルのハンドルは期限切れです。選び直してください");
  }
  // The sum stops at the largest value instead of wrapping, since a wrapped sum could be small
  // enough to pass the limit below.
  const std::uint64_t combined =
      left->second.size > std::numeric_limits<std::uint64_t>::max() - right->second.size
          ? std::numeric_limits<std::uint64_t>::max()
          : left->second.size + right->second.size;
  if (combined > kMaxCombinedBytes) {
    return error("左右ファイルの合計がネイティブ比較の安全上限（3 GiB）を超えています");
  }

  auto job = std::make_shared<JobEntry>();
  job->job_id = new_identifier("job");
  job->sequence = ++data.jobs_started;
  // The request holds copies of both source entries, so the job does not depend on them staying in
  // data.sources. The cancel flag is shared with the stored job.
  JobRequest request{job->job_id, job->cancel, left->second, right->second, ignore_whitespace};
  data.jobs[job->job_id] = job;
  // The thread starts at once but first needs the lock held here, so it cannot
  // publish before the job is fully stored.
  Status started = state.job_threads().start(job->job_id, job->cancel,
                                             [&state, &events, request = std::move(request)] {
                                               run_comparison_job(state, events, request);
                                             });
  if (!started) {
    // Without this the job would stay in a phase that is not final and keep one of the active
    // slots.
    data.jobs.erase(job->job_id);
    return error("比較ジョブを開始できませんでした: " + started.error());
  }
  Json out = Json::object();
  out["jobId"] = job->job_id;
  return out;
}

}  // namespace kelvorin::engine
