// The folder synchronisation commands. The page names rows of a folder
// session and an action; the engine plans against the rows it holds (never a
// path the page sends), runs the plan the user confirmed, keeps a log of what
// it did per session and undoes the latest action.

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "command_table.hpp"
#include "folder_session.hpp"
#include "folder_sync.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

// Registers five commands that share one SyncBook, where a session id leads to its waiting plans,
// its log of actions and a running flag. Planning stores a plan under its id and running takes it
// out by that id, so a plan has to come first; a merge save needs none. Run, merge save and undo
// set the flag under the book's mutex, do the file work with the mutex released, then lock again
// to clear it. A fresh comparison follows, unless the work failed or a merge save changed nothing.
constexpr std::size_t kKeptPlans = 16;
// Planning reads the entries' bytes and running copies whole trees: both can
// take long, so they run in the capped class of waiting commands and never
// hold every worker of the bridge.
constexpr CommandClass kLongFileWork = CommandClass::kJobWait;
// Dropping the oldest record costs no undo, since only the newest one can be undone.
constexpr std::size_t kKeptRecords = 100;
constexpr const char* kExpiredSession =
    "フォルダ比較セッションは期限切れです。もう一度比較してください";

struct Selection {
  std::vector<std::uint64_t> rows;
};

struct PlanArgs {
  std::string session_id;
  std::uint64_t generation = 0;
  SyncAction action = SyncAction::kCopyRight;
  Selection selection;
};
struct RunArgs {
  std::string session_id;
  std::string plan_id;
};
struct SessionArgs {
  std::string session_id;
};
struct MergeArgs {
  std::string session_id;
  std::uint64_t generation = 0;
  std::uint64_t row_id = 0;
  std::string text;
};

// Plans waiting for the user's answer and the actions done, per session.
struct SyncBook {
  // Guards `sessions` and the flags in it. It is released during planning and file work, so a long
  // copy in one session does not hold up the others.
  std::mutex mutex;
  struct Entry {
    std::deque<std::pair<std::string, SyncPlan>> plans;
    std::deque<SyncRecord> records;  // oldest first
    // Set while a run, merge save or undo works on the session's files. It refuses a second such
    // action and keeps forget_released from erasing the entry meanwhile.
    bool running = false;
  };
  std::map<std::string, Entry> sessions;
};

// Hands out a shared pointer taken under the state lock, so the session stays alive for the
// caller's long work even if it is removed from the map in the meantime.
Result<std::shared_ptr<FolderSession>> find_session(NativeEngineState& state,
                                                    const std::string& id) {
  auto guard = state.lock();
  if (!guard) return error(guard.error());
  auto it = (*guard)->folder_sessions.find(id);
  if (it == (*guard)->folder_sessions.end()) return error(kExpiredSession);
  return it->second;
}

// Accepts 1 to 100000 row ids and rejects the whole selection on the first bad one: [4, 7] passes,
// while [4, -1], [4, 7.0] and [] do not. Duplicates are passed on as they are.
std::optional<Selection> parse_selection(const Json& v) {
  if (!v.contains("rowIds") || !v["rowIds"].is_array()) return std::nullopt;
  Selection out;
  for (const auto& id : v["rowIds"]) {
    // A non-negative number may be stored as signed or unsigned, so both forms are let through;
    // the sign is checked before the conversion below, which would turn -1 into a huge id.
    if (!id.is_number_unsigned() && !(id.is_number_integer() && id.get<std::int64_t>() >= 0)) {
      return std::nullopt;
    }
    out.rows.push_back(id.get<std::uint64_t>());
  }
  if (out.rows.empty() || out.rows.size() > 100000) return std::nullopt;
  return out;
}

// Drops the plans and logs of sessions that were released (their tabs closed).
void forget_released(SyncBook& book, NativeEngineState& state) {
  std::set<std::string> live;
  {
    auto guard = state.lock();
    // Without the state the live ids are unknown, and going on with an empty set would erase every
    // idle session's plans and log.
    if (!guard) return;
    for (const auto& [id, session] : (*guard)->folder_sessions) live.insert(id);
  }
  // The state lock is already released here, so the two locks are not held together.
  std::lock_guard lock(book.mutex);
  std::erase_if(book.sessions, [&](const auto& entry) {
    return !entry.second.running && !live.count(entry.first);
  });
}

// Lists the newest action first, though the records are stored oldest first. The caller must hold
// the book's mutex.
Json log_json(const SyncBook::Entry& entry) {
  Json out = Json::array();
  for (auto it = entry.records.rbegin(); it != entry.records.rend(); ++it) {
    out.push_back(sync_record_json(*it));
  }
  return out;
}

}  // namespace

void register_folder_sync_commands(CommandTable& table) {
  // Each handler holds its own share of the book, which keeps it alive after this function
  // returns.
  auto book = std::make_shared<SyncBook>();

  // kSaveMerge is left out of the words the page may send, so a merge save is reached only through
  // its own command.
  table.add(command<PlanArgs>(
      "native_plan_folder_sync",
      {arg("sessionId", &PlanArgs::session_id), arg("generation", &PlanArgs::generation),
       enum_arg("action", &PlanArgs::action,
                {{"copy-right", SyncAction::kCopyRight},
                 {"copy-left", SyncAction::kCopyLeft},
                 {"trash-left", SyncAction::kTrashLeft},
                 {"trash-right", SyncAction::kTrashRight},
                 {"trash-both", SyncAction::kTrashBoth}}),
       object_arg("selection", &PlanArgs::selection, parse_selection)},
      [book](CommandContext& ctx, PlanArgs& a) -> Result<Json> {
        forget_released(*book, ctx.state);
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        auto plan = plan_folder_sync(**s, a.generation, a.action, a.selection.rows);
        if (!plan) return error(plan.error());
        // The reply has to be built before the plan is moved into the book.
        Json out = sync_plan_json(*plan);
        std::lock_guard lock(book->mutex);
        auto& plans = book->sessions[a.session_id].plans;
        // The pair copies the id before it moves the plan, as its first member is initialised
        // first. When a 17th plan arrives the oldest is dropped, and running that one is then
        // answered as expired.
        plans.emplace_back(plan->id, std::move(*plan));
        while (plans.size() > kKeptPlans) plans.pop_front();
        return out;
      },
      kLongFileWork));
  table.returns("native_plan_folder_sync", ResultKind::kObject);

  table.add(command<RunArgs>(
      "native_run_folder_sync",
      {arg("sessionId", &RunArgs::session_id), arg("planId", &RunArgs::plan_id)},
      [book](CommandContext& ctx, RunArgs& a) -> Result<Json> {
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        SyncPlan plan;
        {
          std::lock_guard lock(book->mutex);
          auto& entry = book->sessions[a.session_id];
          auto it = std::find_if(entry.plans.begin(), entry.plans.end(),
                                 [&](const auto& p) { return p.first == a.plan_id; });
          if (it == entry.plans.end()) {
            return error("この操作の確認は期限切れです。もう一度選んでください");
          }
          // Checked before the plan is taken out, so a refused run leaves it waiting and the page
          // can send the same id again.
          if (entry.running) return error("ほかの操作を実行中です。終わるまでお待ちください");
          // A plan runs once.
          plan = std::move(it->second);
          entry.plans.erase(it);
          entry.running = true;
        }
        auto record = run_folder_sync(**s, plan);
        Json out;
        {
          std::lock_guard lock(book->mutex);
          auto& entry = book->sessions[a.session_id];
          // Cleared before the result is looked at, or a failed run would leave the session
          // refusing every later action. The plan is used up even then, so the user has to plan
          // again.
          entry.running = false;
          if (!record) return error(record.error());
          out = sync_record_json(*record);
          entry.records.push_back(std::move(*record));
          while (entry.records.size() > kKeptRecords) entry.records.pop_front();
        }
        // The rows it touched are decided again; a name that came or went
        // makes that a new walk.
        if (auto started = start_folder_run(ctx.state, ctx.events, *s); !started) {
          out["recompareError"] = "再比較を開始できませんでした: " + started.error();
        }
        return out;
      },
      kLongFileWork));
  table.returns("native_run_folder_sync", ResultKind::kObject);

  table.add(command<SessionArgs>(
      "native_undo_folder_sync", {arg("sessionId", &SessionArgs::session_id)},
      [book](CommandContext& ctx, SessionArgs& a) -> Result<Json> {
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        SyncRecord* last = nullptr;
        {
          std::lock_guard lock(book->mutex);
          auto& entry = book->sessions[a.session_id];
          if (entry.running) return error("ほかの操作を実行中です。終わるまでお待ちください");
          // Undo does not step further back: once the newest record is marked undone, older ones
          // stay out of reach until a new action is logged.
          if (entry.records.empty() || entry.records.back().undone) {
            return error("元に戻せる操作はありません");
          }
          last = &entry.records.back();
          entry.running = true;
        }
        // The record stays put while `running` is set: nothing else adds or drops one.
        undo_folder_sync(**s, *last);
        Json out;
        {
          std::lock_guard lock(book->mutex);
          book->sessions[a.session_id].running = false;
          out = sync_record_json(*last);
        }
        if (auto started = start_folder_run(ctx.state, ctx.events, *s); !started) {
          out["recompareError"] = "再比較を開始できませんでした: " + started.error();
        }
        return out;
      },
      kLongFileWork));
  table.returns("native_undo_folder_sync", ResultKind::kObject);

  table.add(command<MergeArgs>(
      "native_save_folder_merge",
      {arg("sessionId", &MergeArgs::session_id), arg("generation", &MergeArgs::generation),
       arg("rowId", &MergeArgs::row_id), arg("text", &MergeArgs::text)},
      [book](CommandContext& ctx, MergeArgs& a) -> Result<Json> {
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        {
          std::lock_guard lock(book->mutex);
          auto& entry = book->sessions[a.session_id];
          if (entry.running) return error("ほかの操作を実行中です。終わるまでお待ちください");
          entry.running = true;
        }
        auto record = save_folder_merge(**s, a.generation, a.row_id, a.text);
        Json out;
        {
          std::lock_guard lock(book->mutex);
          auto& entry = book->sessions[a.session_id];
          entry.running = false;
          if (!record) return error(record.error());
          // Built before the record is moved into the log; the check on "done" further down reads
          // this copy for the same reason.
          out = sync_record_json(*record);
          // A save that wrote nothing is still answered, but stays out of the log, so undo keeps
          // pointing at the action before it.
          if (!record->done.empty()) {
            entry.records.push_back(std::move(*record));
            while (entry.records.size() > kKeptRecords) entry.records.pop_front();
          }
        }
        if (!out["done"].empty()) {
          if (auto started = start_folder_run(ctx.state, ctx.events, *s); !started) {
            out["recompareError"] = "再比較を開始できませんでした: " + started.error();
          }
        }
        return out;
      },
      kLongFileWork));
  table.returns("native_save_folder_merge", ResultKind::kObject);

  // Answers from the book alone, without looking the session up, and is short enough to do without
  // the long-work class. A session that has no entry yet gets an empty list, not an error.
  table.add(command<SessionArgs>("native_get_folder_sync_log",
                                 {arg("sessionId", &SessionArgs::session_id)},
                                 [book](CommandContext&, SessionArgs& a) -> Result<Json> {
                                   std::lock_guard lock(book->mutex);
                                   auto it = book->sessions.find(a.session_id);
                                   if (it == book->sessions.end()) return Json::array();
                                   return log_json(it->second);
                                 }));
  table.returns("native_get_folder_sync_log", ResultKind::kArray);
}

}  // namespace kelvorin::engine
