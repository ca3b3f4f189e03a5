// Searching a finished comparison for a text, as a job of its own: the page
// starts a search, polls its status until it is final, may cancel it, and
// releases it. A search holds its session alive while it runs, so releasing
// the session meanwhile does not pull the texts away from under it.
//
// Searches are few and short, so they keep their own small store instead of
// sharing the comparison jobs' limits.

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "command_table.hpp"
#include "engine_ids.hpp"
#include "native_engine_state.hpp"
#include "text_search.hpp"

namespace kelvorin::engine {
namespace {

// Runs each search on its own thread and publishes its state through an entry shared by the
// worker, the store and the command handlers. The start command checks the query, looks up the
// session and hands both to the store, which launches the worker. The worker writes progress and
// then one final phase into the entry, and status calls read them from there. The store's mutex
// guards the map and each entry's mutex guards its results. Where both are held, the store's is
// taken first. Workers never take the store's mutex, so joining one while holding it cannot
// deadlock.
constexpr const char* kSearchNotFound = "検索ジョブが見つかりません";
constexpr const char* kSessionExpired = "比較セッションは期限切れです。もう一度比較してください";
// Two at once is what one window's search bar can ask for while a previous
// search is still winding down; more would compete with comparison jobs.
constexpr std::size_t kMaxRunningSearches = 2;
constexpr std::size_t kMaxHeldSearches = 16;

// A search leaves kRunning once, for one of the other three phases, and never changes phase again.
enum class SearchPhase { kRunning, kCompleted, kCancelled, kFailed };

const char* search_phase_word(SearchPhase phase) {
  switch (phase) {
    case SearchPhase::kRunning:
      return "running";
    case SearchPhase::kCompleted:
      return "completed";
    case SearchPhase::kCancelled:
      return "cancelled";
    case SearchPhase::kFailed:
      return "failed";
  }
  return "failed";
}

// Shared ownership lets a handler that has already found an entry go on reading it after the
// search is released. The id and sequence are set before the worker starts and do not change
// afterwards, so they need no lock.
struct SearchEntry {
  std::string id;
  std::uint64_t sequence = 0;
  // Atomic so that a cancel can be raised without the mutex while the worker scans.
  std::atomic<bool> cancel{false};
  std::mutex mutex;  // guards the fields below
  SearchPhase phase = SearchPhase::kRunning;
  int progress = 0;
  // Set only when a search completes; until then the status reports null for position and side.
  std::optional<SearchHit> hit;
  std::optional<std::string> error;
};

class SearchStore {
 public:
  // The map is emptied under the lock, but the joins happen outside it. Every worker must be
  // joined, because destroying a joinable std::thread terminates the program.
  ~SearchStore() {
    std::map<std::string, Held> all;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      all.swap(held_);
    }
    for (auto& [id, held] : all) {
      held.entry->cancel.store(true);
      if (held.thread.joinable()) held.thread.join();
    }
  }

  // Pruning, counting and inserting happen under one lock, so two simultaneous starts cannot both
  // take the last running slot.
  Result<std::string> start(std::shared_ptr<const ResultSession> session, SearchRequest request) {
    std::lock_guard<std::mutex> lock(mutex_);
    prune_locked();
    std::size_t running = 0;
    // A cancelled search still counts until its worker has recorded a final phase. With one
    // running the new search is accepted and makes two; with two it is refused.
    for (auto& [id, held] : held_) running += is_running(*held.entry) ? 1 : 0;
    if (running >= kMaxRunningSearches) return error("同時に実行できる検索は2件までです");
    auto entry = std::make_shared<SearchEntry>();
    entry->id = new_identifier("search");
    entry->sequence = ++sequence_;
    Held held{entry, {}};
    try {
      // The closure owns the session and the request and shares the entry, so nothing the worker
      // uses depends on this call's stack or on the map.
      held.thread = std::thread([entry, session = std::move(session),
                                 request = std::move(request)] { run(*entry, *session, request); });
    } catch (const std::system_error& e) {
      // Nothing has been added to the map yet, so a thread that could not start leaves no entry
      // behind.
      return error(std::string("検索を開始できませんでした: ") + e.what());
    }
    const std::string id = entry->id;
    held_.emplace(id, std::move(held));
    return id;
  }

  // Returns null for an id that was never issued, was released or was pruned.
  std::shared_ptr<SearchEntry> find(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find(id);
    return it == held_.end() ? nullptr : it->second.entry;
  }

  // Forgets a search; one still running is told to stop and joined, which
  // takes at most one check interval of the scan.
  void release(const std::string& id) {
    std::thread thread;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = held_.find(id);
      if (it == held_.end()) return;
      it->second.entry->cancel.store(true);
      // Moving the thread out lets the entry be erased now and joined after the lock is dropped,
      // so other searches can be polled meanwhile.
      thread = std::move(it->second.thread);
      held_.erase(it);
    }
    if (thread.joinable()) thread.join();
  }

 private:
  struct Held {
    std::shared_ptr<SearchEntry> entry;
    std::thread thread;
  };

  static bool is_running(SearchEntry& entry) {
    std::lock_guard<std::mutex> lock(entry.mutex);
    return entry.phase == SearchPhase::kRunning;
  }

  // An exception leaving a thread function would terminate the program, so standard exceptions
  // become a failed phase with a message.
  static void run(SearchEntry& entry, const ResultSession& session, const SearchRequest& request) {
    const CancelToken cancel(&entry.cancel);
    SearchResult result;
    try {
      result = search_rows(
          session, request,
          [&entry](int percent) {
            std::lock_guard<std::mutex> lock(entry.mutex);
            // Progress never goes back and stays below 100 until the search completes: after 40, a
            // report of 35 leaves 40, and a report of 100 gives 99.
            entry.progress = std::max(entry.progress, std::min(percent, 99));
          },
          cancel);
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(entry.mutex);
      entry.phase = SearchPhase::kFailed;
      entry.error = std::string("検索に失敗しました: ") + e.what();
      return;
    }
    std::lock_guard<std::mutex> lock(entry.mutex);
    // The scan's outcome decides, not the flag, so a cancel arriving after the scan has finished
    // leaves the search completed.
    if (result.outcome == SearchOutcome::kCancelled) {
      entry.phase = SearchPhase::kCancelled;
      return;
    }
    entry.phase = SearchPhase::kCompleted;
    entry.progress = 100;
    entry.hit = result.hit;
  }

  // Finished searches the page never released are forgotten, oldest first,
  // once the store is full; their threads have already returned.
  void prune_locked() {
    // Leaves room for one more: with 16 held, one finished search goes and 15 remain. If all are
    // running, nothing is removed.
    while (held_.size() >= kMaxHeldSearches) {
      auto oldest = held_.end();
      for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (is_running(*it->second.entry)) continue;
        // The map is ordered by id, so age has to come from the sequence. If 3 is still running
        // and 4 and 5 are finished, 4 goes.
        if (oldest == held_.end() || it->second.entry->sequence < oldest->second.entry->sequence) {
          oldest = it;
        }
      }
      if (oldest == held_.end()) return;
      // A final phase is the worker's last write to the entry, so this waits only for the thread
      // function to return.
      if (oldest->second.thread.joinable()) oldest->second.thread.join();
      held_.erase(oldest);
    }
  }

  std::mutex mutex_;
  std::map<std::string, Held> held_;
  std::uint64_t sequence_ = 0;
};

// Built on first use and destroyed at program exit, when the destructor stops and joins whatever
// is left.
SearchStore& searches() {
  static SearchStore store;
  return store;
}

// One lock covers the whole reading, so a poll cannot see the completed phase without its 100
// percent and its hit.
Json search_status_json(SearchEntry& entry) {
  std::lock_guard<std::mutex> lock(entry.mutex);
  Json out = Json::object();
  out["searchId"] = entry.id;
  out["phase"] = search_phase_word(entry.phase);
  out["progress"] = entry.progress;
  out["position"] = entry.hit ? Json(entry.hit->position) : Json(nullptr);
  out["side"] = entry.hit ? Json(entry.hit->right_side ? "right" : "left") : Json(nullptr);
  out["wrapped"] = entry.hit ? entry.hit->wrapped : false;
  out["error"] = entry.error ? Json(*entry.error) : Json(nullptr);
  return out;
}

}  // namespace

namespace {

const std::vector<std::pair<std::string, Layout>> kSearchLayouts = {{"split", Layout::kSplit},
                                                                    {"unified", Layout::kUnified}};

struct StartSearchArgs {
  std::string session_id;
  std::string query;
  Layout layout = Layout::kSplit;
  Direction direction = Direction::kNext;
  std::optional<std::uint64_t> from_index;
  bool case_sensitive = false;
};

struct SearchArgs {
  std::string search_id;
};

}  // namespace

void register_search_commands(CommandTable& table) {
  table.add(command<StartSearchArgs>(
      "native_start_search",
      {arg("sessionId", &StartSearchArgs::session_id), arg("query", &StartSearchArgs::query),
       enum_arg("layout", &StartSearchArgs::layout, kSearchLayouts),
       enum_arg("direction", &StartSearchArgs::direction,
                {{"previous", Direction::kPrevious}, {"next", Direction::kNext}}),
       arg("fromIndex", &StartSearchArgs::from_index),
       arg("caseSensitive", &StartSearchArgs::case_sensitive)},
      [](CommandContext& ctx, StartSearchArgs& args) -> Result<Json> {
        SearchRequest request;
        request.query = args.query;
        if (request.query.empty()) return error("検索する文字列を入力してください");
        // The limit counts bytes, not characters.
        if (request.query.size() > kMaxSearchQueryBytes) {
          return error("検索する文字列が長すぎます（4096バイトまで）");
        }
        // Lines never hold a break, so a query with one could never match.
        if (request.query.find_first_of("\r\n") != std::string::npos) {
          return error("改行を含む文字列は検索できません");
        }
        request.layout = args.layout;
        request.direction = args.direction;
        request.from = args.from_index;
        request.case_sensitive = args.case_sensitive;
        // Declared outside the block so that the session outlives the engine lock, which is
        // released before the search starts.
        std::shared_ptr<const ResultSession> session;
        {
          auto state = ctx.state.lock();
          if (!state) return error(state.error());
          session = state->data().sessions.find(args.session_id);
        }
        if (!session) return error(kSessionExpired);
        auto id = searches().start(std::move(session), std::move(request));
        if (!id) return error(id.error());
        Json out = Json::object();
        out["searchId"] = *id;
        return out;
      }));
  table.returns("native_start_search", ResultKind::kObject);

  table.add(command<SearchArgs>("native_get_search_status",
                                {arg("searchId", &SearchArgs::search_id)},
                                [](CommandContext&, SearchArgs& args) -> Result<Json> {
                                  auto entry = searches().find(args.search_id);
                                  if (!entry) return error(kSearchNotFound);
                                  return search_status_json(*entry);
                                }));
  table.returns("native_get_search_status", ResultKind::kObject);

  table.add(command<SearchArgs>("native_cancel_search", {arg("searchId", &SearchArgs::search_id)},
                                [](CommandContext&, SearchArgs& args) -> Result<Json> {
                                  auto entry = searches().find(args.search_id);
                                  if (!entry) return error(kSearchNotFound);
                                  // Only raises the flag and returns without waiting; the page
                                  // sees the cancelled phase in a later poll. The entry stays held
                                  // until it is released or pruned.
                                  entry->cancel.store(true);
                                  return Json(nullptr);
                                }));
  table.returns("native_cancel_search", ResultKind::kNull);

  table.add(command<SearchArgs>("native_release_search", {arg("searchId", &SearchArgs::search_id)},
                                [](CommandContext&, SearchArgs& args) -> Result<Json> {
                                  // An unknown id is no error here, so releasing twice is
                                  // harmless. For a running search the call returns once the
                                  // worker has stopped.
                                  searches().release(args.search_id);
                                  return Json(nullptr);
                                }));
  table.returns("native_release_search", ResultKind::kNull);
}

}  // namespace kelvorin::engine
