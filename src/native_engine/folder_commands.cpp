// The folder comparison's commands: choosing folders, starting, cancelling
// and re-running a comparison, and reading its pages, skips and files.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "command_table.hpp"
#include "engine_ids.hpp"
#include "folder_session.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

// Follows "左" or "右" directly where it is used, so the wording has to read on from the name of a
// side.
constexpr const char* kExpiredFolder = "フォルダの選択は期限切れです。選び直してください";
constexpr const char* kFolderNotFound = "フォルダが見つかりません";
constexpr const char* kExpiredSession =
    "フォルダ比較セッションは期限切れです。もう一度比較してください";

// The side only picks the dialog's title. A chosen folder belongs to neither side until a start
// names two folder ids.
struct PickArgs {
  std::string side;
};
struct OpenArgs {
  std::string path;
  std::optional<std::string> label;
};
struct StartArgs {
  std::string left;
  std::string right;
  std::optional<bool> follow_links;
};
struct SessionArgs {
  std::string session_id;
};
struct RecompareArgs {
  std::string session_id;
  std::optional<bool> only_changed;
};
// An absent search is passed on as an empty one, while an absent limit stays absent and is left to
// folder_page_json to settle.
struct PageArgs {
  std::string session_id;
  FolderFilter filter = FolderFilter::kAll;
  std::optional<std::string> search;
  std::uint64_t start = 0;
  std::optional<std::uint64_t> limit;
};
struct FindArgs {
  std::string session_id;
  FolderFilter filter = FolderFilter::kAll;
  std::optional<std::string> search;
  std::string path;
};
struct SkipArgs {
  std::string session_id;
  std::uint64_t start = 0;
  std::optional<std::uint64_t> limit;
};
struct ReadArgs {
  std::string session_id;
  std::uint64_t generation = 0;
  std::uint64_t row_id = 0;
  // Filled from the word the page sends as "side": "left" gives true, "right" gives false.
  bool left = true;
  std::optional<bool> as_bytes;
  std::optional<std::uint64_t> max_bytes;
};

struct DocumentsArgs {
  std::string session_id;
  std::uint64_t generation = 0;
  std::optional<std::uint64_t> limit;
};
struct DocumentTextsArgs {
  std::string session_id;
  std::uint64_t generation = 0;
  std::uint64_t row_id = 0;
  // Handed on as optionals, so a text that is absent stays distinct from a text that is empty.
  std::optional<std::string> left, right, failure;
};

// The words the page may send as "filter", shared by the page and the row search so that both
// accept the same set.
const std::vector<std::pair<std::string, FolderFilter>> kFilters = {
    {"all", FolderFilter::kAll},
    {"different", FolderFilter::kDifferent},
    {"left-only", FolderFilter::kLeftOnly},
    {"right-only", FolderFilter::kRightOnly},
    {"same", FolderFilter::kSame},
    {"changed", FolderFilter::kChanged}};

// Looks the session up under the state lock and returns a shared pointer. The lock is gone when
// the caller gets it, yet the session stays alive even if another command releases it meanwhile.
// Callers that touch its fields must still take the session's own mutex.
Result<std::shared_ptr<FolderSession>> find_session(NativeEngineState& state,
                                                    const std::string& id) {
  auto guard = state.lock();
  if (!guard) return error(guard.error());
  auto it = (*guard)->folder_sessions.find(id);
  if (it == (*guard)->folder_sessions.end()) return error(kExpiredSession);
  return it->second;
}

// 64 MiB, that is 67108864 bytes: both the default and the ceiling of one read.
constexpr std::uint64_t kMaxReadBytes = 64ull << 20;

}  // namespace

// Tests make the limits small; the program uses the defaults.
FolderLimits& folder_limits_for_new_sessions() {
  // One object for the whole program, handed out by reference, so what a test assigns is what the
  // start command passes to the next session it makes.
  static FolderLimits limits;
  return limits;
}

// Both the dialog and the open command end here. The path is checked on disk before the state lock
// is taken, so a slow disk does not hold up other commands, and only a path that passed the checks
// gets an id.
Result<Json> register_chosen_folder(NativeEngineState& state, const std::string& path,
                                    const std::optional<std::string>& label) {
  struct stat st {};
  if (path.empty() || path[0] != '/') return error("フォルダのパスが正しくありません");
  // stat follows symbolic links, so a link to a folder is accepted and a link whose target is gone
  // counts as not found.
  if (::stat(path.c_str(), &st) != 0) {
    // A restored tab says in its own words which folder has gone.
    if (errno == ENOENT || errno == ENOTDIR) return error(kFolderNotFound);
    return error("フォルダを開けませんでした: " + std::string(std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) return error("フォルダを選択してください");
  // An empty label counts as no label: "Work" is kept as the name, while "" falls back to the name
  // made from the path.
  const std::string name = label && !label->empty() ? *label : folder_display_name(path);
  auto guard = state.lock();
  if (!guard) return error(guard.error());
  auto& folders = (*guard)->folders;
  // The oldest choices go first; a tab that still shows one keeps its session.
  while (folders.size() >= kMaxChosenFolders) folders.erase(folders.begin());
  // Made after the trimming above, so the new choice cannot be the one dropped and the count ends
  // no higher than the limit.
  const std::string id = new_identifier("folder");
  // Path first, name second: the start command builds its ChosenFolder values from the pair in
  // this order.
  folders[id] = {path, name};
  // The page gets the path in its display form only, while the path as given stays in the state.
  // Later commands therefore name the folder by its id.
  return Json{{"folderId", id}, {"name", name}, {"path", display_path(path)}};
}

// Each command is added and then given its result kind under the same name, so the name has to be
// changed in both places, and the kind has to cover each answer the handler can give, null
// included. Apart from the folder dialog, whose reply comes later, the handlers return their
// answer directly.
void register_folder_commands(CommandTable& table) {
  auto dialog_open = std::make_shared<std::atomic<bool>>(false);
  table.add(deferred_command<PickArgs>(
      "native_pick_folder",
      {enum_arg("side", &PickArgs::side, {{"left", "left"}, {"right", "right"}})},
      [dialog_open](CommandContext& ctx, PickArgs& args, Reply reply) {
        // exchange sets the flag and tells whether it was already set, in one step, so two
        // requests at once cannot both open a dialog. The refused one leaves the flag alone, since
        // it belongs to the dialog still open.
        if (dialog_open->exchange(true)) {
          return reply(
              error("フォルダを選択するダイアログがすでに開いています。先に閉じてください"));
        }
        NativeEngineState& state = ctx.state;
        const std::string title = args.side == "right" ? "右フォルダを選択" : "左フォルダを選択";
        try {
          // Runs once the dialog is done, possibly after this handler has returned. The flag is
          // therefore shared by pointer, and the state, captured by reference, has to outlive the
          // dialog.
          ctx.dialogs.request_folder(title, [&state, dialog_open, reply](PickedFile chosen) {
            // Cleared before any reply, so the page can ask for the other folder as soon as it
            // hears back, whatever the outcome was.
            dialog_open->store(false);
            if (!chosen) {
              return reply(
                  error("選択したフォルダのパスを取得できませんでした: " + chosen.error()));
            }
            // A result without a path is not an error: the page gets null, and nothing is
            // registered.
            if (!*chosen) return reply(Json(nullptr));
            reply(register_chosen_folder(state, **chosen));
          });
        } catch (...) {
          // When the request itself throws, the callback cannot be counted on to clear the flag,
          // and a flag left set would refuse each later request.
          dialog_open->store(false);
          throw;
        }
      }));
  table.returns("native_pick_folder", ResultKind::kObjectOrNull);

  table.add(command<OpenArgs>("native_open_folder",
                              {arg("path", &OpenArgs::path), arg("label", &OpenArgs::label)},
                              [](CommandContext& ctx, OpenArgs& a) {
                                return register_chosen_folder(ctx.state, a.path, a.label);
                              }));
  table.returns("native_open_folder", ResultKind::kObject);

  table.add(command<StartArgs>(
      "native_start_folder_comparison",
      {arg("leftFolderId", &StartArgs::left), arg("rightFolderId", &StartArgs::right),
       arg("followLinks", &StartArgs::follow_links)},
      [](CommandContext& ctx, StartArgs& a) -> Result<Json> {
        // Declared outside the block because the run is started after the state lock is dropped.
        // The lookups, the count of running comparisons, the making of room and the insertion all
        // happen under one hold of that lock.
        std::shared_ptr<FolderSession> session;
        {
          auto guard = ctx.state.lock();
          if (!guard) return error(guard.error());
          // The left folder is checked first, so when both choices have expired the message names
          // the left one. Both iterators are used again below, which works because nothing changes
          // `folders` while the lock is held.
          auto l = (*guard)->folders.find(a.left);
          if (l == (*guard)->folders.end()) return error("左" + std::string(kExpiredFolder));
          auto r = (*guard)->folders.find(a.right);
          if (r == (*guard)->folders.end()) return error("右" + std::string(kExpiredFolder));
          std::size_t running = 0;
          for (const auto& [id, s] : (*guard)->folder_sessions) {
            // Lock order: the state first, then a session's mutex. Taking the state lock while
            // holding a session's mutex could deadlock against this loop, which is why cancel and
            // release let go of the state before they lock the session.
            std::lock_guard lock(s->mutex);
            if (s->phase == "walking" || s->phase == "comparing") ++running;
          }
          if (running >= kMaxRunningFolderComparisons) {
            return error("同時に実行できるフォルダ比較は2件までです");
          }
          auto& sessions = (*guard)->folder_sessions;
          // The oldest finished session makes room; running ones are kept.
          while (sessions.size() >= kMaxFolderSessions) {
            auto oldest = sessions.end();
            for (auto it = sessions.begin(); it != sessions.end(); ++it) {
              std::lock_guard lock(it->second->mutex);
              // The same two phases as in the count above; a new phase that means work in progress
              // has to be added in both places.
              const bool busy = it->second->phase == "walking" || it->second->phase == "comparing";
              if (!busy) {
                oldest = it;
                break;
              }
            }
            // With nothing but busy sessions there is nothing to drop. The loop has to stop here
            // or it would never end, and the new session is then added beyond the limit.
            if (oldest == sessions.end()) break;
            sessions.erase(oldest);
          }
          session = std::make_shared<FolderSession>(
              new_identifier("folders"), ChosenFolder{l->second.first, l->second.second},
              ChosenFolder{r->second.first, r->second.second}, a.follow_links.value_or(false),
              folder_limits_for_new_sessions());
          // Stored before the run starts, so the session can be found by its id from the run's
          // first moment.
          sessions[session->id] = session;
        }
        auto started = start_folder_run(ctx.state, ctx.events, session);
        if (!started) {
          // Takes back the entry made above, so a comparison that never began does not fill a
          // place. If the lock fails here the entry stays, and the page is still told why the
          // start failed.
          auto guard = ctx.state.lock();
          if (guard) (*guard)->folder_sessions.erase(session->id);
          return error("フォルダ比較を開始できませんでした: " + started.error());
        }
        return folder_status_json(*session);
      }));
  table.returns("native_start_folder_comparison", ResultKind::kObject);

  table.add(command<SessionArgs>("native_get_folder_status",
                                 {arg("sessionId", &SessionArgs::session_id)},
                                 [](CommandContext& ctx, SessionArgs& a) -> Result<Json> {
                                   auto s = find_session(ctx.state, a.session_id);
                                   if (!s) return error(s.error());
                                   return folder_status_json(**s);
                                 }));
  table.returns("native_get_folder_status", ResultKind::kObject);

  table.add(command<RecompareArgs>(
      "native_recompare_folder",
      {arg("sessionId", &RecompareArgs::session_id),
       arg("onlyChanged", &RecompareArgs::only_changed)},
      [](CommandContext& ctx, RecompareArgs& a) -> Result<Json> {
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        // Runs again in the same session, so the page keeps its id. Without "onlyChanged" the flag
        // is false. Unlike a failed first start, a failure here leaves the session in place.
        auto started = start_folder_run(ctx.state, ctx.events, *s, a.only_changed.value_or(false));
        if (!started) return error("フォルダ比較を開始できませんでした: " + started.error());
        return folder_status_json(**s);
      }));
  table.returns("native_recompare_folder", ResultKind::kObject);

  table.add(command<SessionArgs>("native_cancel_folder_comparison",
                                 {arg("sessionId", &SessionArgs::session_id)},
                                 [](CommandContext& ctx, SessionArgs& a) -> Result<Json> {
                                   auto s = find_session(ctx.state, a.session_id);
                                   // A session that cannot be found has nothing to cancel, so the
                                   // answer is the same null as after a cancel.
                                   if (!s) return Json(nullptr);
                                   std::lock_guard lock((*s)->mutex);
                                   // Only raises the flag and does not wait, so the run may still
                                   // be going when the page gets its answer. The pointer can be
                                   // null, hence the test.
                                   if ((*s)->cancel) (*s)->cancel->store(true);
                                   return Json(nullptr);
                                 }));
  table.returns("native_cancel_folder_comparison", ResultKind::kNull);

  table.add(command<SessionArgs>("native_release_folder_session",
                                 {arg("sessionId", &SessionArgs::session_id)},
                                 [](CommandContext& ctx, SessionArgs& a) -> Result<Json> {
                                   // Keeps the session alive after it leaves the map, so its flags
                                   // can be set without the state lock. Being declared before the
                                   // session's lock, it is also destroyed after it, and the mutex
                                   // is unlocked before the session can go away.
                                   std::shared_ptr<FolderSession> gone;
                                   {
                                     auto guard = ctx.state.lock();
                                     if (!guard) return error(guard.error());
                                     auto it = (*guard)->folder_sessions.find(a.session_id);
                                     // Releasing twice is harmless to the caller: the second call
                                     // finds no entry and answers null.
                                     if (it == (*guard)->folder_sessions.end())
                                       return Json(nullptr);
                                     gone = std::move(it->second);
                                     (*guard)->folder_sessions.erase(it);
                                   }
                                   std::lock_guard lock(gone->mutex);
                                   // Removal from the map does not end work that holds its own
                                   // pointer to the session, so the comparison and the watch are
                                   // each told to stop through their flags.
                                   if (gone->cancel) gone->cancel->store(true);
                                   if (gone->watch_stop) gone->watch_stop->store(true);
                                   return Json(nullptr);
                                 }));
  table.returns("native_release_folder_session", ResultKind::kNull);

  table.add(command<PageArgs>(
      "native_get_folder_page",
      {arg("sessionId", &PageArgs::session_id), enum_arg("filter", &PageArgs::filter, kFilters),
       arg("search", &PageArgs::search), arg("start", &PageArgs::start),
       arg("limit", &PageArgs::limit)},
      [](CommandContext& ctx, PageArgs& a) -> Result<Json> {
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        return folder_page_json(**s, a.filter, a.search.value_or(""), a.start, a.limit);
      }));
  table.returns("native_get_folder_page", ResultKind::kObject);

  table.add(command<FindArgs>(
      "native_find_folder_row",
      {arg("sessionId", &FindArgs::session_id), enum_arg("filter", &FindArgs::filter, kFilters),
       arg("search", &FindArgs::search), arg("path", &FindArgs::path)},
      [](CommandContext& ctx, FindArgs& a) -> Result<Json> {
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        return find_folder_row(**s, a.filter, a.search.value_or(""), a.path);
      }));
  table.returns("native_find_folder_row", ResultKind::kIntegerOrNull);

  table.add(command<SkipArgs>("native_get_folder_skips",
                              {arg("sessionId", &SkipArgs::session_id),
                               arg("start", &SkipArgs::start), arg("limit", &SkipArgs::limit)},
                              [](CommandContext& ctx, SkipArgs& a) -> Result<Json> {
                                auto s = find_session(ctx.state, a.session_id);
                                if (!s) return error(s.error());
                                return folder_skips_json(**s, a.start, a.limit);
                              }));
  table.returns("native_get_folder_skips", ResultKind::kObject);

  table.add(command<ReadArgs>(
      "native_read_folder_entry",
      {arg("sessionId", &ReadArgs::session_id), arg("generation", &ReadArgs::generation),
       arg("rowId", &ReadArgs::row_id),
       enum_arg("side", &ReadArgs::left, {{"left", true}, {"right", false}}),
       arg("asBytes", &ReadArgs::as_bytes), arg("maxBytes", &ReadArgs::max_bytes)},
      [](CommandContext& ctx, ReadArgs& a) -> Result<Json> {
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        // The page can lower the cap but not raise it: 1000 stays 1000, while 100 MiB or no value
        // gives 64 MiB.
        const std::uint64_t cap = std::min(a.max_bytes.value_or(kMaxReadBytes), kMaxReadBytes);
        return read_folder_entry(**s, a.generation, a.row_id, a.left, a.as_bytes.value_or(false),
                                 cap);
      }));
  table.returns("native_read_folder_entry", ResultKind::kObject);

  // Documents whose bytes differ are compared by their texts, which the page's
  // document readers extract: it asks for a few waiting pairs at a time, reads
  // their bytes, and hands back the texts.
  table.add(command<DocumentsArgs>(
      "native_get_folder_documents",
      {arg("sessionId", &DocumentsArgs::session_id), arg("generation", &DocumentsArgs::generation),
       arg("limit", &DocumentsArgs::limit)},
      [](CommandContext& ctx, DocumentsArgs& a) -> Result<Json> {
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        // Keeps each batch between 1 and 64 pairs: no limit gives 8, 0 gives 1, and 500 gives 64.
        return folder_documents_json(**s, a.generation,
                                     std::clamp<std::uint64_t>(a.limit.value_or(8), 1, 64));
      }));
  table.returns("native_get_folder_documents", ResultKind::kObject);

  table.add(command<DocumentTextsArgs>(
      "native_set_folder_document_texts",
      {arg("sessionId", &DocumentTextsArgs::session_id),
       arg("generation", &DocumentTextsArgs::generation), arg("rowId", &DocumentTextsArgs::row_id),
       arg("left", &DocumentTextsArgs::left), arg("right", &DocumentTextsArgs::right),
       arg("failure", &DocumentTextsArgs::failure)},
      [](CommandContext& ctx, DocumentTextsArgs& a) -> Result<Json> {
        auto s = find_session(ctx.state, a.session_id);
        if (!s) return error(s.error());
        auto decided =
            decide_folder_document(**s, a.generation, a.row_id, a.left, a.right, a.failure);
        // A refused decision returns here, before the event, so listeners hear only of decisions
        // that were taken.
        if (!decided) return error(decided.error());
        // Read after the decision so that it reflects it. The event and the reply carry the same
        // status, so the caller and the listeners are told the same thing.
        Json status = folder_status_json(**s);
        ctx.events.emit(kFolderStatusEvent, status);
        return status;
      }));
  table.returns("native_set_folder_document_texts", ResultKind::kObject);
}

}  // namespace kelvorin::engine
