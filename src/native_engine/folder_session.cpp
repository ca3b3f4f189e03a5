#include "folder_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "folder_text.hpp"
#include "git_paths.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kDefaultFolderPage = 400;
constexpr const char* kResultUpdated = "比較結果が更新されました。一覧から選び直してください";
constexpr std::uint64_t kMaxFolderPage = 2000;

const char* kind_word(const FolderRow& row) {
  const WalkKind k = row.has_left ? row.left_kind : row.right_kind;
  if (row.has_left && row.has_right && row.left_kind != row.right_kind) return "mixed";
  switch (k) {
    case WalkKind::kFolder:
      return "folder";
    case WalkKind::kLink:
      return "link";
    default:
      return "file";
  }
}

Json nullable(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

bool is_file_pair(const FolderRow& row) {
  return row.has_left && row.has_right && row.left_kind == WalkKind::kFile &&
         row.right_kind == WalkKind::kFile;
}

// A pair of documents whose bytes differ: only their texts can tell.
bool awaits_text(const FolderRow& row) {
  const auto& v = row.verdict;
  return is_file_pair(row) && v.content == PairContent::kDocument && !v.bytes_equal &&
         !v.unreadable();
}

const FolderSession::DocumentVerdict* document_of(const FolderSession& s, std::uint32_t k) {
  if (s.documents.empty()) return nullptr;
  auto it = s.documents.find(k);
  return it == s.documents.end() ? nullptr : &it->second;
}

FolderStatus status_of(const FolderSession& s, std::uint32_t k) {
  const auto* doc = document_of(s, k);
  if (doc == nullptr) return s.result->rows[k].status;
  return doc->verdict.same ? FolderStatus::kSame : FolderStatus::kDifferent;
}

Json row_json(const FolderRow& row, std::uint32_t id, bool changed,
              const FolderSession::DocumentVerdict* doc) {
  const auto& v = doc != nullptr ? doc->verdict : row.verdict;
  const FolderStatus status =
      doc == nullptr ? row.status : (v.same ? FolderStatus::kSame : FolderStatus::kDifferent);
  const std::string note = doc != nullptr && !doc->note.empty() ? doc->note : folder_row_note(row);
  const bool pair = row.has_left && row.has_right && row.left_kind == WalkKind::kFile &&
                    row.right_kind == WalkKind::kFile;
  Json stats = nullptr, preview = nullptr;
  if (pair && v.has_stats) {
    stats = Json{{"added", v.stats.added},
                 {"removed", v.stats.removed},
                 {"modified", v.stats.modified},
                 {"unchanged", v.stats.unchanged},
                 {"total", v.stats.total}};
  }
  if (pair) preview = Json{{"left", v.preview_left}, {"right", v.preview_right}};
  return Json{{"id", id},
              {"path", display_path(row.path)},
              {"status", folder_status_word(status)},
              {"kind", kind_word(row)},
              {"content", pair ? pair_content_word(v.content) : "text"},
              {"bytesEqual", row.has_left && row.has_right && v.bytes_equal},
              {"stats", stats},
              {"previewStart", preview},
              {"leftEncoding", nullable(folder_encoding_label(v.left_encoding))},
              {"rightEncoding", nullable(folder_encoding_label(v.right_encoding))},
              {"note", nullable(note)},
              {"changed", changed},
              {"leftSize", row.has_left ? Json(row.left_size) : Json(nullptr)},
              {"rightSize", row.has_right ? Json(row.right_size) : Json(nullptr)}};
}

bool listed_by(FolderStatus status, FolderFilter filter, bool changed) {
  switch (filter) {
    case FolderFilter::kAll:
      return true;
    case FolderFilter::kDifferent:
      return status == FolderStatus::kDifferent;
    case FolderFilter::kLeftOnly:
      return status == FolderStatus::kLeftOnly;
    case FolderFilter::kRightOnly:
      return status == FolderStatus::kRightOnly;
    case FolderFilter::kSame:
      return status == FolderStatus::kSame;
    case FolderFilter::kChanged:
      return changed;
  }
  return true;
}

std::string ascii_lower(std::string s) {
  for (auto& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The listed rows of the session's current result (with the lock held).
std::shared_ptr<const std::vector<std::uint32_t>> listed_rows(FolderSession& s, FolderFilter filter,
                                                              const std::string& search) {
  auto& view = s.view;
  if (view.rows && view.generation == s.generation && view.filter == filter &&
      view.search == search &&
      (filter != FolderFilter::kChanged || view.changed_rows == s.changed_rows) &&
      view.documents == s.documents.size()) {
    return view.rows;
  }
  auto rows = std::make_shared<std::vector<std::uint32_t>>();
  if (s.result) {
    const std::string needle = ascii_lower(search);
    for (std::uint32_t k = 0; k < s.result->rows.size(); ++k) {
      const auto& row = s.result->rows[k];
      if (!listed_by(status_of(s, k), filter, s.changed[k] != 0)) continue;
      if (!needle.empty() && ascii_lower(display_path(row.path)).find(needle) == std::string::npos)
        continue;
      rows->push_back(k);
    }
    // A document decided by its texts may have moved to another status.
    if (!s.documents.empty()) {
      std::sort(rows->begin(), rows->end(), [&](std::uint32_t a, std::uint32_t b) {
        const FolderStatus sa = status_of(s, a), sb = status_of(s, b);
        if (sa != sb) return sa < sb;
        return path_less(s.result->rows[a].path, s.result->rows[b].path);
      });
    }
  }
  view = {s.generation, filter, search, s.changed_rows, s.documents.size(), rows};
  return rows;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\u3000");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// --- watching ---------------------------------------------------------------

struct Watches {
  std::map<int, std::pair<bool, std::string>> by_wd;  // side (left?) and folder prefix
};

void add_watches(int fd, int root, bool left, const std::vector<std::string>& folders,
                 std::size_t max, Watches* w, std::size_t* missed) {
  constexpr std::uint32_t kMask = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW;
  const std::string base = "/proc/self/fd/" + std::to_string(root);
  std::size_t added = 0;
  auto add = [&](const std::string& rel) {
    if (added >= max) {
      ++*missed;
      return;
    }
    // "." rather than the descriptor's own entry, which is a link of /proc
    // that IN_DONT_FOLLOW would watch in place of the folder.
    const std::string path = base + "/" + (rel.empty() ? "." : rel);
    const int wd = ::inotify_add_watch(fd, path.c_str(), kMask);
    if (wd < 0) {
      ++*missed;
      return;
    }
    ++added;
    w->by_wd[wd] = {left, rel.empty() ? "" : rel + "/"};
  };
  add("");
  for (const auto& f : folders) add(f);
}

// Marks by a watcher that has been told to stop (a newer run has its own) are dropped.
void mark_changed(FolderSession& s, const std::atomic<bool>& stop, const std::string& path) {
  std::lock_guard lock(s.mutex);
  if (!s.result || s.watch_stop.get() != &stop) return;
  const auto& rows = s.result->rows;
  auto it = std::lower_bound(
      s.by_path.begin(), s.by_path.end(), path,
      [&](std::uint32_t k, const std::string& p) { return path_less(rows[k].path, p); });
  if (it != s.by_path.end() && rows[*it].path == path) {
    if (s.changed[*it] == 0) {
      s.changed[*it] = 1;
      ++s.changed_rows;
    }
    return;
  }
  constexpr std::size_t kRememberedNames = 65536;
  if (s.unlisted.size() < kRememberedNames) {
    if (s.unlisted.insert(path).second) ++s.unlisted_changes;
  } else if (s.unlisted.count(path) == 0) {
    ++s.unlisted_changes;
  }
}

void watch_session(FolderSession& s, EventSink& events, const std::atomic<bool>& stop) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::shared_ptr<const FolderResult> result;
  std::shared_ptr<const FolderRoots> roots;
  {
    std::lock_guard lock(s.mutex);
    result = s.result;
    roots = s.roots;
  }
  if (!result || !roots) {
    if (fd >= 0) ::close(fd);
    return;
  }
  if (fd < 0) {
    std::lock_guard lock(s.mutex);
    s.watch_notice = "変更の監視を開始できませんでした: " + std::string(std::strerror(errno));
    return;
  }
  Watches w;
  std::size_t missed = 0;
  add_watches(fd, roots->left, true, result->left_folders, s.limits.max_watched_folders, &w,
              &missed);
  add_watches(fd, roots->right, false, result->right_folders, s.limits.max_watched_folders, &w,
              &missed);
  {
    std::lock_guard lock(s.mutex);
    if (s.watch_stop.get() != &stop) {
      ::close(fd);
      return;
    }
    s.watching = true;
    if (missed > 0) {
      s.watch_notice = "フォルダが多いため " + std::to_string(missed) +
                       " 個のフォルダの変更は監視していません。再比較で最新の状態を読み直せます";
    }
  }
  events.emit(kFolderStatusEvent, folder_status_json(s));
  alignas(inotify_event) char buffer[16384];
  while (!stop.load()) {
    pollfd p{fd, POLLIN, 0};
    // Woken by changes; the short wait only bounds how long a stop takes.
    if (::poll(&p, 1, 200) <= 0) continue;
    bool any = false;
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        auto it = w.by_wd.find(e->wd);
        if (it == w.by_wd.end() || e->len == 0) continue;
        mark_changed(s, stop, it->second.second + e->name);
        any = true;
      }
    }
    if (any) events.emit(kFolderStatusEvent, folder_status_json(s));
  }
  ::close(fd);
  std::lock_guard lock(s.mutex);
  if (s.watch_stop.get() == &stop) s.watching = false;
}

// --- the run -----------------------------------------------------------------

// Makes `result` the session's, completes the run and watches both trees again.
void install_result(NativeEngineState& state, EventSink& events,
                    const std::shared_ptr<FolderSession>& sp,
                    const std::shared_ptr<std::atomic<bool>>& cancel_flag,
                    std::shared_ptr<const FolderResult> result) {
  FolderSession& s = *sp;
  std::vector<std::uint32_t> by_path(result->rows.size());
  for (std::uint32_t k = 0; k < by_path.size(); ++k) by_path[k] = k;
  std::sort(by_path.begin(), by_path.end(), [&](std::uint32_t a, std::uint32_t b) {
    return path_less(result->rows[a].path, result->rows[b].path);
  });
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(s.mutex);
    if (s.cancel != cancel_flag) return;
    generation = s.generation;
    s.result = result;
    s.by_path = std::move(by_path);
    s.changed.assign(result->rows.size(), 0);
    s.changed_rows = s.unlisted_changes = 0;
    s.unlisted.clear();
    s.watch_notice.clear();
    s.documents.clear();
    s.documents_waiting = static_cast<std::uint64_t>(
        std::count_if(result->rows.begin(), result->rows.end(), awaits_text));
    s.watch_stop = stop;
    s.watching = false;  // until the new watcher has its watches in place
    s.phase = "completed";
    s.error.reset();
  }
  events.emit(kFolderStatusEvent, folder_status_json(s));
  // The watcher runs until the session is released, run again, or the program ends.
  std::weak_ptr<FolderSession> weak = sp;
  // Refused only while the program shuts down, when nothing is left to watch for.
  (void)state.job_threads().start(s.id + "-watch-" + std::to_string(generation), stop,
                                  [weak, &events, stop] {
                                    if (auto live = weak.lock())
                                      watch_session(*live, events, *stop);
                                  });
}

// Decides again only the rows the watcher marked, when no name came or went;
// null when a full run is needed (or nothing was marked).
std::shared_ptr<FolderResult> recompare_marked(FolderSession& s, const CancelToken& cancel) {
  std::shared_ptr<const FolderResult> before;
  std::shared_ptr<const FolderRoots> roots;
  std::vector<std::uint8_t> marks;
  {
    std::lock_guard lock(s.mutex);
    if (!s.result || !s.roots || s.unlisted_changes > 0 || s.changed_rows == 0) return nullptr;
    before = s.result;
    roots = s.roots;
    marks = s.changed;
  }
  auto result = std::make_shared<FolderResult>(*before);
  for (std::size_t k = 0; k < result->rows.size(); ++k) {
    if (marks[k] == 0) continue;
    if (cancel.requested()) return nullptr;
    FolderRow& row = result->rows[k];
    const bool pair = row.has_left && row.has_right && row.left_kind == WalkKind::kFile &&
                      row.right_kind == WalkKind::kFile;
    // Anything but a pair of files may have changed its kind: walk again.
    if (!pair) return nullptr;
    PairVerdict v =
        compare_file_pair(roots->left, roots->right, std::string(row.path), s.follow_links, cancel);
    if (v.unreadable()) return nullptr;
    row.verdict = std::move(v);
    row.status = row.verdict.same ? FolderStatus::kSame : FolderStatus::kDifferent;
  }
  std::stable_sort(result->rows.begin(), result->rows.end(),
                   [](const FolderRow& a, const FolderRow& b) {
                     if (a.status != b.status) return a.status < b.status;
                     return path_less(a.path, b.path);
                   });
  result->different = result->same = 0;
  for (const auto& row : result->rows) {
    if (row.status == FolderStatus::kDifferent) ++result->different;
    if (row.status == FolderStatus::kSame) ++result->same;
  }
  return result;
}

int open_root(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void run_session(NativeEngineState& state, EventSink& events,
                 const std::shared_ptr<FolderSession>& sp,
                 const std::shared_ptr<std::atomic<bool>>& cancel_flag, bool only_marked) {
  FolderSession& s = *sp;
  const CancelToken cancel(cancel_flag.get());
  if (only_marked) {
    if (auto partial = recompare_marked(s, cancel)) {
      return install_result(state, events, sp, cancel_flag, std::move(partial));
    }
    if (cancel.requested()) return;
  }
  auto last = Clock::now();
  std::mutex emit_mutex;
  auto tick = [&] {
    std::lock_guard lock(emit_mutex);
    const auto now = Clock::now();
    if (now - last < std::chrono::milliseconds(50)) return;
    last = now;
    events.emit(kFolderStatusEvent, folder_status_json(s));
  };
  auto finish = [&](const char* phase, std::optional<std::string> error) {
    {
      std::lock_guard lock(s.mutex);
      if (s.cancel != cancel_flag) return;  // a newer run took over
      s.phase = phase;
      s.error = std::move(error);
    }
    events.emit(kFolderStatusEvent, folder_status_json(s));
  };
  auto roots = std::make_shared<FolderRoots>();
  roots->left = open_root(s.left.path);
  if (roots->left < 0) {
    return finish("failed", "左フォルダを開けませんでした: " + std::string(std::strerror(errno)));
  }
  roots->right = open_root(s.right.path);
  if (roots->right < 0) {
    return finish("failed", "右フォルダを開けませんでした: " + std::string(std::strerror(errno)));
  }
  WalkOptions options{s.limits.max_entries, s.follow_links};
  Result<WalkOutcome> left = error(""), right = error("");
  {
    // Both trees are walked at once; each walk is a chain of system calls.
    std::thread other([&] {
      right = walk_folder(roots->right, options, cancel, [&](std::size_t n) {
        s.listed_right = n;
        tick();
      });
    });
    left = walk_folder(roots->left, options, cancel, [&](std::size_t n) {
      s.listed_left = n;
      tick();
    });
    other.join();
  }
  if (cancel.requested()) return finish("cancelled", std::nullopt);
  if (!left) return finish("failed", "左" + left.error());
  if (!right) return finish("failed", "右" + right.error());
  {
    std::lock_guard lock(s.mutex);
    if (s.cancel != cancel_flag) return;
    s.phase = "comparing";
    s.roots = roots;
  }
  events.emit(kFolderStatusEvent, folder_status_json(s));
  const bool follow = s.follow_links;
  auto result = std::make_shared<FolderResult>(
      pair_walks(std::move(*left), std::move(*right),
                 [&](const std::string& path) {
                   return compare_file_pair(roots->left, roots->right, path, follow, cancel);
                 },
                 s.limits.compare_threads, cancel, s.limits.max_entries,
                 {[&](std::uint64_t done, std::uint64_t total) {
                   s.compared = done;
                   s.to_compare = total;
                   tick();
                 }}));
  if (cancel.requested()) return finish("cancelled", std::nullopt);
  install_result(state, events, sp, cancel_flag, result);
}

}  // namespace

FolderRoots::~FolderRoots() {
  if (left >= 0) ::close(left);
  if (right >= 0) ::close(right);
}

FolderSession::FolderSession(std::string id_, ChosenFolder left_, ChosenFolder right_,
                             bool follow_links_, FolderLimits limits_)
    : id(std::move(id_)),
      left(std::move(left_)),
      right(std::move(right_)),
      follow_links(follow_links_),
      limits(limits_) {}

FolderSession::~FolderSession() {
  if (cancel) cancel->store(true);
  if (watch_stop) watch_stop->store(true);
}

std::string folder_display_name(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.find_last_of('/');
  std::string name = slash == std::string::npos || p.size() == 1 ? p : p.substr(slash + 1);
  return display_path(name.empty() ? p : name);
}

Json folder_status_json(FolderSession& s) {
  std::lock_guard lock(s.mutex);
  Json counts = Json{{"different", 0}, {"same", 0},    {"leftOnly", 0},
                     {"rightOnly", 0}, {"skipped", 0}, {"total", 0}};
  Json notice = nullptr;
  if (s.result && s.phase == "completed") {
    const auto& r = *s.result;
    std::uint64_t different = r.different, same = r.same;
    for (const auto& [k, doc] : s.documents) {
      if (doc.verdict.same) --different, ++same;
    }
    counts = Json{{"different", different},    {"same", same},
                  {"leftOnly", r.left_only},   {"rightOnly", r.right_only},
                  {"skipped", r.skips.size()}, {"total", r.rows.size()}};
    if (!r.notice.empty()) notice = r.notice;
  }
  return Json{{"sessionId", s.id},
              {"generation", s.generation},
              {"phase", s.phase},
              {"leftName", s.left.name},
              {"rightName", s.right.name},
              {"followLinks", s.follow_links},
              {"listed", Json{{"left", s.listed_left.load()}, {"right", s.listed_right.load()}}},
              {"compared", s.compared.load()},
              {"toCompare", s.to_compare.load()},
              {"counts", counts},
              {"changed", s.changed_rows + s.unlisted_changes},
              {"changedRows", s.changed_rows},
              {"documents", Json{{"waiting", s.documents_waiting - s.documents.size()},
                                 {"decided", s.documents.size()}}},
              {"watching", s.watching},
              {"watchNotice", nullable(s.watch_notice)},
              {"notice", notice},
              {"error", s.error ? Json(*s.error) : Json(nullptr)}};
}

Status start_folder_run(NativeEngineState& state, EventSink& events,
                        const std::shared_ptr<FolderSession>& session, bool only_marked) {
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(session->mutex);
    if (session->cancel) session->cancel->store(true);
    // The old watcher stops, and its marks are dropped from here on.
    if (session->watch_stop) session->watch_stop->store(true);
    session->watching = false;
    session->cancel = cancel;
    generation = ++session->generation;
    session->phase = only_marked ? "comparing" : "walking";
    session->error.reset();
    session->listed_left = session->listed_right = 0;
    session->compared = session->to_compare = 0;
  }
  std::weak_ptr<FolderSession> weak = session;
  return state.job_threads().start(session->id + "-run-" + std::to_string(generation), cancel,
                                   [&state, &events, weak, cancel, only_marked] {
                                     if (auto live = weak.lock())
                                       run_session(state, events, live, cancel, only_marked);
                                   });
}

Json folder_page_json(FolderSession& s, FolderFilter filter, const std::string& search,
                      std::uint64_t start, std::optional<std::uint64_t> limit) {
  std::lock_guard lock(s.mutex);
  auto listed = listed_rows(s, filter, trim(search));
  const std::uint64_t total = listed->size();
  std::uint64_t n = limit.value_or(kDefaultFolderPage);
  n = std::clamp<std::uint64_t>(n, 1, kMaxFolderPage);
  const std::uint64_t first = std::min(start, total);
  const std::uint64_t end = std::min(total, first + n);
  Json rows = Json::array();
  for (std::uint64_t k = first; k < end; ++k) {
    const std::uint32_t id = (*listed)[k];
    rows.push_back(row_json(s.result->rows[id], id, s.changed[id] != 0, document_of(s, id)));
  }
  return Json{{"generation", s.generation},
              {"start", first},
              {"end", end},
              {"total", total},
              {"rows", std::move(rows)}};
}

Json find_folder_row(FolderSession& s, FolderFilter filter, const std::string& search,
                     const std::string& path) {
  std::lock_guard lock(s.mutex);
  auto listed = listed_rows(s, filter, trim(search));
  for (std::size_t k = 0; k < listed->size(); ++k) {
    if (display_path(s.result->rows[(*listed)[k]].path) == path) return Json(k);
  }
  return Json(nullptr);
}

Result<Json> folder_documents_json(FolderSession& s, std::uint64_t generation,
                                   std::uint64_t limit) {
  std::lock_guard lock(s.mutex);
  if (!s.result || s.generation != generation || s.phase != "completed") {
    return error(kResultUpdated);
  }
  Json rows = Json::array();
  const auto& all = s.result->rows;
  for (std::uint32_t k = 0; k < all.size() && rows.size() < limit; ++k) {
    if (!awaits_text(all[k]) || s.documents.count(k) != 0) continue;
    rows.push_back(Json{{"id", k}, {"path", display_path(all[k].path)}});
  }
  return Json{{"generation", s.generation}, {"rows", std::move(rows)}};
}

Status decide_folder_document(FolderSession& s, std::uint64_t generation, std::uint64_t row_id,
                              const std::optional<std::string>& left,
                              const std::optional<std::string>& right,
                              const std::optional<std::string>& failure) {
  std::shared_ptr<const FolderResult> result;
  {
    std::lock_guard lock(s.mutex);
    result = s.result;
    if (!result || s.generation != generation || row_id >= result->rows.size()) {
      return error(kResultUpdated);
    }
  }
  const FolderRow& row = result->rows[row_id];
  if (!awaits_text(row)) return error("この行は文書のテキストで比べる行ではありません");
  FolderSession::DocumentVerdict doc;
  if (failure) {
    doc.verdict = row.verdict;
    doc.note = "テキストを取り出せませんでした: " + *failure;
  } else if (!left || !right) {
    return error("左右両方のテキストが必要です");
  } else {
    // Aligned outside the lock: pages keep being served meanwhile.
    doc.verdict = compare_document_texts(*left, *right, CancelToken());
    doc.verdict.left_encoding = doc.verdict.right_encoding = 0;
    if (!doc.verdict.has_stats) doc.note = "テキストが大きすぎるため行ごとに比べていません";
  }
  std::lock_guard lock(s.mutex);
  if (s.result != result || s.generation != generation) return error(kResultUpdated);
  s.documents[static_cast<std::uint32_t>(row_id)] = std::move(doc);
  return ok_status();
}

Json folder_skips_json(FolderSession& s, std::uint64_t start, std::optional<std::uint64_t> limit) {
  std::lock_guard lock(s.mutex);
  Json skips = Json::array();
  std::uint64_t total = 0, first = 0, end = 0;
  if (s.result) {
    const auto& all = s.result->skips;
    total = all.size();
    first = std::min<std::uint64_t>(start, total);
    end = std::min<std::uint64_t>(
        total,
        first + std::clamp<std::uint64_t>(limit.value_or(kDefaultFolderPage), 1, kMaxFolderPage));
    for (std::uint64_t k = first; k < end; ++k) {
      const auto& e = all[k];
      skips.push_back(Json{{"path", display_path(e.path)},
                           {"side", e.left ? "left" : "right"},
                           {"reason", e.reason},
                           {"label", e.label},
                           {"detail", nullable(display_path(e.detail))}});
    }
  }
  return Json{{"start", first}, {"end", end}, {"total", total}, {"skips", std::move(skips)}};
}

Result<Json> read_folder_entry(FolderSession& s, std::uint64_t generation, std::uint64_t row_id,
                               bool left, bool as_bytes, std::uint64_t max_bytes) {
  std::shared_ptr<const FolderResult> result;
  std::shared_ptr<const FolderRoots> roots;
  {
    std::lock_guard lock(s.mutex);
    result = s.result;
    roots = s.roots;
    if (!result || s.generation != generation || row_id >= result->rows.size()) {
      return error(kResultUpdated);
    }
  }
  const FolderRow& row = result->rows[row_id];
  const bool has = left ? row.has_left : row.has_right;
  const WalkKind kind = left ? row.left_kind : row.right_kind;
  if (!has) return Json{{"present", false}};
  const int root = left ? roots->left : roots->right;
  const std::string shown = display_path(row.path);
  if (kind == WalkKind::kLink) {
    std::string to(4096, '\0');
    const ssize_t n = ::readlinkat(root, std::string(row.path).c_str(), to.data(), to.size());
    if (n < 0) return error(shown + " を読み込めませんでした: " + std::strerror(errno));
    to.resize(static_cast<std::size_t>(n));
    return Json{{"present", true}, {"kind", "link"}, {"target", display_path(to)}};
  }
  if (kind == WalkKind::kFolder) return Json{{"present", true}, {"kind", "folder"}};
  // FIFOs, sockets and devices are never opened: reading one could block or change it.
  if (kind != WalkKind::kFile) return Json{{"present", true}, {"kind", "special"}};
  const int fd = open_below(root, std::string(row.path), s.follow_links);
  if (fd < 0) return error(shown + " を開けませんでした: " + std::strerror(errno));
  std::string bytes;
  bool truncated = false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return error(shown + " を読み込めませんでした: " + reason);
    }
    if (n == 0) break;
    const std::size_t room = max_bytes - bytes.size();
    if (static_cast<std::size_t>(n) > room) {
      bytes.append(buffer, room);
      truncated = true;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (as_bytes) {
    return Json{{"present", true},
                {"kind", "file"},
                {"data", base64_encode(bytes)},
                {"truncated", truncated}};
  }
  FolderText text = decode_folder_text(bytes);
  if (text.binary) {
    return Json{{"present", true}, {"kind", "file"}, {"binary", true}, {"truncated", truncated}};
  }
  return Json{{"present", true},           {"kind", "file"},
              {"binary", false},           {"text", text.text},
              {"encoding", text.encoding}, {"exact", text.exact},
              {"truncated", truncated}};
}

}  // namespace kelvorin::engine
