/*
 * Turns rows picked from a folder comparison into copy or trash steps, carries them out, and can
 * undo them; it also saves a merged text over the right-hand file. Planning records the state of
 * both ends of a step, running compares the disk with that state again before touching it, and
 * undo compares with the state the run left behind. New content is built under a temporary name
 * beside its place, the old entry goes to the trash, and a rename that refuses to overwrite puts
 * the new one in. The generation ties a plan to the comparison it was made from, so a plan from an
 * earlier run is turned away. Problems with single entries are collected with a reason, while the
 * remaining entries go on.
 */
#include "folder_sync.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "atomic_file.hpp"
#include "content_hash.hpp"
#include "engine_ids.hpp"

namespace kelvorin::engine {
namespace {

// Files up to and including 8 MiB (8,388,608 bytes) are hashed by state_at. Above that, a change
// shows only through size, time, inode or kind, which keeps the repeated state checks cheap on
// large files.
constexpr std::uint64_t kMaxHashedBytes = 8ull << 20;
constexpr const char* kChangedSince = "比較の後に変更されています。再比較してから操作してください";
constexpr const char* kStale = "比較結果が更新されました。一覧から選び直してください";

// Sole owner of a file descriptor, with -1 meaning none. Declaring the moves removes the copies,
// so two objects cannot close the same number; a moved-from Fd holds -1 and closes nothing.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    // Without this test, a self-move would close the descriptor and then keep its dead number.
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The default argument reads errno at the call, so call this before cleanup or other system calls
// can overwrite it.
std::string os_error(int code = errno) { return std::strerror(code); }

// Splits at slashes and keeps empty parts, so that open_parent can refuse them: "a//b" gives "a",
// "", "b".
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The bound includes path.size() so that a trailing slash yields a last empty part: for "a/"
  // start becomes 2, equal to the size, and "" is added. An empty path gives one empty part, so
  // the result has at least one element.
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string::npos ? path.size() : slash;
    out.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

// The folder holding `path` below `root`, opened one component at a time
// without following links, and the entry's own name. With `make`, missing
// folders are made (their relative paths go to `made`).
struct Parent {
  Fd folder;
  std::string name;
  // Message for the user, set when the walk fails; folder is then not ok. Callers test the folder
  // first and read this for the reason.
  std::string problem;
  bool missing = false;  // a folder on the way is not there
};

// Walks down from the root with openat, so a link put in place of a folder on the way makes the
// walk fail instead of leading out of the tree. When making folders fails halfway, the ones
// already made stay listed in `made`, and the caller has to remove them.
Parent open_parent(int root, const std::string& path, bool make,
                   std::vector<std::string>* made = nullptr) {
  Parent out;
  auto parts = components(path);
  for (const auto& p : parts) {
    // Refusing ".." and "." keeps the walk below the root, and refusing empty parts keeps out
    // absolute paths and doubled slashes.
    if (p.empty() || p == "." || p == "..") {
      out.problem = "パスが正しくありません";
      return out;
    }
  }
  out.name = parts.back();
  parts.pop_back();
  // Works on a duplicate because Fd closes what it holds, while the root descriptor belongs to the
  // session's FolderRoots and is still needed by other steps. For an entry directly below the
  // root, this duplicate is the parent returned.
  out.folder = Fd(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  std::string so_far;
  for (const auto& p : parts) {
    // Paths in `made` are relative to the root, so "a/b/c" with nothing there records "a" and then
    // "a/b".
    so_far += (so_far.empty() ? "" : "/") + p;
    int fd = ::openat(out.folder.get(), p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && make) {
      if (::mkdirat(out.folder.get(), p.c_str(), 0777) != 0) {
        out.problem = "フォルダを作成できませんでした: " + os_error();
        out.folder = Fd();
        return out;
      }
      if (made) made->push_back(so_far);
      fd = ::openat(out.folder.get(), p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      // Read errno before building the message. Planning treats a missing folder as an absent
      // entry, but other failures as a real problem.
      out.missing = errno == ENOENT;
      // O_NOFOLLOW together with O_DIRECTORY can report a link as ELOOP or ENOTDIR, and a plain
      // file in the way gives ENOTDIR, so both share one message.
      out.problem = errno == ELOOP || errno == ENOTDIR
                        ? std::string("途中にリンクかファイルがあるため、たどりません")
                        : "フォルダを開けませんでした: " + os_error();
      out.folder = Fd();
      return out;
    }
    out.folder = Fd(fd);
  }
  return out;
}

WalkKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return WalkKind::kFile;
  if (S_ISDIR(mode)) return WalkKind::kFolder;
  if (S_ISLNK(mode)) return WalkKind::kLink;
  return WalkKind::kSpecial;
}

// Describes an entry as it is now, without following a link at its name. Planning, running and
// undo compare these records to notice changes, so a field filled differently here affects all
// three. An entry that cannot be examined comes back as not existing.
EntryState state_at(int folder, const std::string& name) {
  EntryState out;
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return out;
  out.exists = true;
  out.kind = kind_of(st.st_mode);
  // A folder's own size depends on the file system and says nothing about its content, so it
  // counts as 0.
  out.size = out.kind == WalkKind::kFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
  // Whole nanoseconds, so 2 s and 5 ns become 2,000,000,005; two writes within the same second can
  // still differ.
  out.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  out.inode = st.st_ino;
  if (out.kind == WalkKind::kFile && out.size <= kMaxHashedBytes) {
    Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.ok()) {
      std::uint64_t h = kContentHashStart;
      std::array<char, 1 << 16> buffer{};
      bool good = true;
      for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        // A read interrupted by a signal is tried again, since nothing was consumed.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) good = false;
        if (n <= 0) break;
        // The running hash is passed back in as the seed, so the 64 KiB blocks together give one
        // hash over the content.
        h = content_hash(std::string_view(buffer.data(), static_cast<std::size_t>(n)), h);
      }
      // A read error leaves the hash at 0 with hashed false, so a partial hash is not mistaken for
      // that of the content.
      out.hashed = good;
      out.hash = good ? h : 0;
    }
  }
  return out;
}

// Every entry below a folder, by relative path, as the tree stands.
void read_tree(int folder, const std::string& prefix,
               std::vector<std::pair<std::string, EntryState>>& out, std::uint64_t& bytes,
               std::uint64_t& files) {
  // Opening "." gives this walk its own read position, so the caller's descriptor is not moved and
  // the folder can be listed again from its start.
  Fd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return;
  // The stream takes over the descriptor it is given and closedir closes it, so it gets a
  // duplicate and `dir` stays usable for the entries below.
  DIR* list = ::fdopendir(::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0));
  if (!list) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(list)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(list);
  // readdir promises no order. Sorting makes two readings of an unchanged tree equal element by
  // element, which undo relies on when it compares with the recorded tree.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    EntryState st = state_at(dir.get(), n);
    out.emplace_back(prefix + n, st);
    // A folder is listed before its content and adds nothing to the totals. If it cannot be
    // opened, its own entry remains but nothing below it is listed.
    if (st.kind == WalkKind::kFolder) {
      Fd sub(::openat(dir.get(), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.ok()) read_tree(sub.get(), prefix + n + "/", out, bytes, files);
    } else {
      // Links and special entries count as files too, a link with the length of its target. The
      // totals are added to, not reset, so callers start them at zero.
      bytes += st.size;
      ++files;
    }
  }
}

// Temporary name in the same folder as the target, so that the final rename stays on one file
// system. The original name is cut to 200 bytes: 1 + 200 + 16 + at most 9 digits makes 226, below
// the usual limit of 255 bytes for a name.
std::string stage_name(const std::string& name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return "." + name.substr(0, 200) + ".kelvorin-stage-" + std::to_string(random() % 1'000'000'000);
}

// Removes an entry and, for a folder, everything in it, never following a link.
bool remove_tree(int folder, const std::string& name) {
  struct stat st {};
  // An entry that is already gone counts as removed, so cleanup may run when the stage was never
  // created.
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(folder, name.c_str(), 0) == 0;
  {
    Fd sub(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub.ok()) return false;
    DIR* list = ::fdopendir(::fcntl(sub.get(), F_DUPFD_CLOEXEC, 0));
    if (!list) return false;
    // The names are gathered before anything is deleted, because removing entries while readdir is
    // running may make it miss some. It also closes the stream before the recursion goes deeper.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(list)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(list);
    for (const auto& n : names) {
      // Stops at the first entry that cannot be removed, leaving the rest of the tree partly
      // deleted; the caller decides what to report.
      if (!remove_tree(sub.get(), n)) return false;
    }
  }
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

// Words a failure by the step that the atomic writer stopped at, so the user can tell a source
// problem from a target one. Used for copies and for the merge stage file.
std::string copy_failure(const AtomicFailure& f) {
  switch (f.step) {
    case AtomicStep::kReadSource:
      return "コピー元を読み込めませんでした: " + f.os_message();
    case AtomicStep::kOpenFolder:
    case AtomicStep::kCreate:
      return "コピー先に書き込めません: " + f.os_message();
    case AtomicStep::kSync:
      return "コピーをディスクに書き込めませんでした: " + f.os_message();
    case AtomicStep::kSetMode:
    case AtomicStep::kSetTime:
      return "コピーの権限や時刻を設定できませんでした: " + f.os_message();
    case AtomicStep::kRename:
      return "コピーを置けませんでした: " + f.os_message();
    case AtomicStep::kWrite:
      break;
  }
  return "コピーを書き込めませんでした: " + f.os_message();
}

// Copies the entry `name` of `from` as `as` into `to`: files by the atomic
// writer, links as links, folders entry by entry. Empty on success.
std::string copy_entry(int from, const std::string& name, int to, const std::string& as) {
  struct stat st {};
  if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return "コピー元を読み込めませんでした: " + os_error();
  }
  if (S_ISREG(st.st_mode)) {
    Fd source(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.ok()) return "コピー元を開けませんでした: " + os_error();
    AtomicOptions options;
    // The stage name has to be new; with replace off, an entry that already has it makes the copy
    // fail instead of being overwritten.
    options.replace = false;
    if (auto failed = copy_file_atomically_at(source.get(), to, as, options)) {
      return copy_failure(*failed);
    }
    return "";
  }
  if (S_ISLNK(st.st_mode)) {
    // The link's text is copied as it stands and its target is not looked at, so a relative link
    // points relative to its new place and a dangling one is copied as well.
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(from, name.c_str(), target.data(), target.size());
    if (n < 0) return "リンクを読み込めませんでした: " + os_error();
    target.resize(static_cast<std::size_t>(n));
    if (::symlinkat(target.c_str(), to, as.c_str()) != 0) {
      return "リンクを作成できませんでした: " + os_error();
    }
    return "";
  }
  if (!S_ISDIR(st.st_mode)) return "特殊ファイルはコピーできません";
  // The folder starts as 0700 so that it can be filled even when the source is read-only; its real
  // mode follows once the content is in.
  if (::mkdirat(to, as.c_str(), 0700) != 0) return "フォルダを作成できませんでした: " + os_error();
  Fd source(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  Fd made(::openat(to, as.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!source.ok() || !made.ok()) return "フォルダを開けませんでした: " + os_error();
  DIR* list = ::fdopendir(::fcntl(source.get(), F_DUPFD_CLOEXEC, 0));
  if (!list) return "フォルダを読み込めませんでした: " + os_error();
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(list)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(list);
  for (const auto& n : names) {
    if (auto failed = copy_entry(source.get(), n, made.get(), n); !failed.empty()) {
      // Each level puts its own name in front, so a failure at "sub/x" reads "sub: x: reason".
      // What was already copied stays for the caller to remove.
      return n + ": " + failed;
    }
  }
  // Mode and times come last: creating the children needs write permission and would also move the
  // folder's modification time.
  if (::fchmod(made.get(), st.st_mode & 07777) != 0 ||
      ::futimens(made.get(), std::array<struct timespec, 2>{st.st_atim, st.st_mtim}.data()) != 0) {
    return "フォルダの権限や時刻を設定できませんでした: " + os_error();
  }
  ::fsync(made.get());
  return "";
}

// Builds the path by name that the trash needs. Trailing slashes are dropped and the root is a
// case of its own: "/data/" with "a/b" gives "/data/a/b", and "/" gives "/a/b" rather than
// "//a/b".
std::string absolute(const ChosenFolder& folder, const std::string& path) {
  std::string base = folder.path;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/" + path;
}

// What an operation needs from the session, copied at one moment so that slow disk work runs
// without the session's lock. The shared pointers keep the result and the open roots alive even if
// a new run replaces them meanwhile.
struct Snapshot {
  std::shared_ptr<const FolderResult> result;
  std::shared_ptr<const FolderRoots> roots;
  // A copy of the watcher's marks, indexed by row like the result's rows; marks set later do not
  // show here.
  std::vector<std::uint8_t> changed;
  std::uint64_t generation = 0;
  bool busy = false;
};

Snapshot snapshot(FolderSession& s) {
  std::lock_guard lock(s.mutex);
  // The fields are read under one lock, so the generation, the rows and the marks belong together.
  // "walking" and "comparing" count as busy, the finished phases do not.
  return {s.result, s.roots, s.changed, s.generation,
          s.phase == "walking" || s.phase == "comparing"};
}

bool is_copy(SyncAction a) { return a == SyncAction::kCopyRight || a == SyncAction::kCopyLeft; }

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const char* op_word(SyncOp op) {
  switch (op) {
    case SyncOp::kCreate:
      return "create";
    case SyncOp::kReplace:
      return "replace";
    case SyncOp::kRemove:
      break;
  }
  return "remove";
}

const char* kind_word(WalkKind k) {
  switch (k) {
    case WalkKind::kFile:
      return "file";
    case WalkKind::kFolder:
      return "folder";
    case WalkKind::kLink:
      return "link";
    default:
      break;
  }
  return "special";
}

Json pairs_json(const std::vector<std::pair<std::string, std::string>>& list) {
  Json out = Json::array();
  // Paths go through display_path for the page, while the reasons are already texts for the user.
  for (const auto& [path, why] : list)
    out.push_back({{"path", display_path(path)}, {"reason", why}});
  return out;
}

Json paths_json(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const auto& p : list) out.push_back(display_path(p));
  return out;
}

// GIO trashes by path. The folders on the way were opened without following
// links, but a folder swapped for a link in between would send it elsewhere;
// so the trashed entry must be the one checked (same inode), else it goes
// straight back and nothing is done.
Result<TrashedEntry> trash_checked(const ChosenFolder& folder, const std::string& path,
                                   std::uint64_t inode) {
  // Checking comes after the move because the trash works by path name, and only the entry that
  // has arrived there shows what was really taken.
  auto trashed = move_to_trash(absolute(folder, path));
  if (!trashed) return trashed;
  struct stat st {};
  if (::lstat(trashed->file.c_str(), &st) == 0 && st.st_ino == inode) return trashed;
  // RENAME_NOREPLACE leaves alone whatever has appeared at the original path meanwhile. The
  // trash's info file is deleted only after the entry is back, since until then it still describes
  // something in the trash.
  if (::renameat2(AT_FDCWD, trashed->file.c_str(), AT_FDCWD, trashed->original.c_str(),
                  RENAME_NOREPLACE) == 0) {
    ::unlink(trashed->info.c_str());
    return error("途中のフォルダが入れ替わったため中止しました");
  }
  return error("途中のフォルダが入れ替わりました。別の項目がゴミ箱に入っています: " +
               display_path(trashed->original));
}

}  // namespace

const char* sync_action_word(SyncAction action) {
  switch (action) {
    case SyncAction::kCopyRight:
      return "copy-right";
    case SyncAction::kCopyLeft:
      return "copy-left";
    case SyncAction::kTrashLeft:
      return "trash-left";
    case SyncAction::kTrashRight:
      return "trash-right";
    case SyncAction::kTrashBoth:
      return "trash-both";
    case SyncAction::kSaveMerge:
      break;
  }
  return "save-merge";
}

// Checks the chosen rows against the disk and builds the steps without changing a file. A row that
// cannot be handled goes to `refused` with its reason; a stale generation, a running comparison or
// an unknown row id fails the whole plan. The states stored in the steps are what run_folder_sync
// later compares with.
Result<SyncPlan> plan_folder_sync(FolderSession& s, std::uint64_t generation, SyncAction action,
                                  const std::vector<std::uint64_t>& rows) {
  const Snapshot snap = snapshot(s);
  if (!snap.result || !snap.roots || snap.generation != generation) return error(kStale);
  if (snap.busy) return error("比較の実行中は操作できません。終わるまでお待ちください");
  SyncPlan plan;
  plan.id = new_identifier("sync");
  plan.generation = generation;
  plan.action = action;
  std::vector<std::uint64_t> ordered = rows;
  // Sorting and removing duplicates keeps a row chosen twice from being done twice: 7, 3, 7
  // becomes 3, 7.
  std::sort(ordered.begin(), ordered.end());
  ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
  for (const std::uint64_t id : ordered) {
    if (id >= snap.result->rows.size()) return error(kStale);
    const FolderRow& row = snap.result->rows[id];
    const std::string path(row.path);
    // The watcher has marked this row, so the comparison the user saw may no longer hold, even if
    // the size is unchanged.
    if (snap.changed[id]) {
      plan.refused.emplace_back(path, kChangedSince);
      continue;
    }
    auto side_state = [&](bool left, std::string& problem) {
      Parent parent = open_parent(left ? snap.roots->left : snap.roots->right, path, false);
      if (!parent.folder.ok()) {
        // No folder on the way: the entry is simply not there.
        if (!parent.missing) problem = parent.problem;
        return EntryState{};
      }
      return state_at(parent.folder.get(), parent.name);
    };
    // The comparison saw these sizes; a file that differs from them changed since.
    auto as_compared = [&](bool left, const EntryState& st) {
      const bool has = left ? row.has_left : row.has_right;
      // An entry that appeared or vanished since the comparison is a change; one that was absent
      // and still is needs no further look.
      if (st.exists != has) return false;
      if (!has) return true;
      const WalkKind kind = left ? row.left_kind : row.right_kind;
      // For files the size must match too, which misses an edit that keeps the length unless the
      // watcher marked it. From planning on, the fuller EntryState comparison applies.
      if (kind == WalkKind::kFile) {
        return st.kind == WalkKind::kFile && st.size == (left ? row.left_size : row.right_size);
      }
      // Folders and links must still be of their kind. Other kinds in the comparison need only
      // exist, so such an entry can still be moved to the trash.
      return st.kind == kind || (kind != WalkKind::kFolder && kind != WalkKind::kLink);
    };
    if (is_copy(action)) {
      // Copying right reads the left side and writes the right; on_left in a step names the side
      // that is changed, hence the negation below.
      const bool from_left = action == SyncAction::kCopyRight;
      const bool has_source = from_left ? row.has_left : row.has_right;
      const bool has_target = from_left ? row.has_right : row.has_left;
      const WalkKind source_kind = from_left ? row.left_kind : row.right_kind;
      const WalkKind target_kind = from_left ? row.right_kind : row.left_kind;
      if (!has_source) {
        plan.refused.emplace_back(path, "コピー元がありません");
        continue;
      }
      if (source_kind != WalkKind::kFile && source_kind != WalkKind::kFolder &&
          source_kind != WalkKind::kLink) {
        plan.refused.emplace_back(path, "特殊ファイルや読めない項目はコピーできません");
        continue;
      }
      // Replacing a folder would trash the target's whole tree, including items found only there,
      // so a folder is copied only where the other side has none.
      if (has_target && source_kind == WalkKind::kFolder) {
        plan.refused.emplace_back(path,
                                  "両側にあるフォルダはコピーできません。中の項目を選んでください");
        continue;
      }
      if (has_target && target_kind != source_kind) {
        plan.refused.emplace_back(path, "両側で種類が異なるため置き換えません");
        continue;
      }
      // Both conditions are needed: a pair judged the same while its bytes differ can still be
      // copied to make the bytes equal.
      if (row.status == FolderStatus::kSame && row.verdict.bytes_equal) {
        plan.refused.emplace_back(path, "両側の内容は同じです");
        continue;
      }
      std::string problem;
      SyncStep step;
      step.row_id = id;
      step.path = path;
      step.on_left = !from_left;
      step.kind = source_kind;
      step.source = side_state(from_left, problem);
      // The target is looked at only if the source had no problem, so the first reason is the one
      // reported.
      if (problem.empty()) step.target = side_state(!from_left, problem);
      if (!problem.empty()) {
        plan.refused.emplace_back(path, problem);
        continue;
      }
      if (!as_compared(from_left, step.source) || !as_compared(!from_left, step.target)) {
        plan.refused.emplace_back(path, kChangedSince);
        continue;
      }
      step.op = has_target ? SyncOp::kReplace : SyncOp::kCreate;
      step.replaced_bytes = step.target.size;
      // The tree is read only to tell the user how many bytes and files the step covers; its
      // entries are not kept in the plan.
      if (source_kind == WalkKind::kFolder) {
        Parent parent = open_parent(from_left ? snap.roots->left : snap.roots->right, path, false);
        Fd sub(::openat(parent.folder.get(), parent.name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        std::vector<std::pair<std::string, EntryState>> tree;
        if (sub.ok()) read_tree(sub.get(), "", tree, step.bytes, step.files);
      } else {
        step.bytes = step.source.size;
        step.files = 1;
      }
      plan.steps.push_back(std::move(step));
      continue;
    }
    std::vector<bool> sides;
    // The flags are true for left: kTrashLeft gives {true}, kTrashRight gives {false}, and
    // kTrashBoth gives both, with a separate step for each side.
    if (action != SyncAction::kTrashRight) sides.push_back(true);
    if (action != SyncAction::kTrashLeft) sides.push_back(false);
    for (const bool left : sides) {
      if (!(left ? row.has_left : row.has_right)) {
        // Trashing both sides of a row that exists on one side is normal, so the absent side is
        // passed over in silence; asking for that side alone is refused with a reason.
        if (action != SyncAction::kTrashBoth)
          plan.refused.emplace_back(path, "この側にはありません");
        continue;
      }
      std::string problem;
      SyncStep step;
      step.row_id = id;
      step.path = path;
      step.on_left = left;
      step.op = SyncOp::kRemove;
      step.target = side_state(left, problem);
      if (!problem.empty()) {
        plan.refused.emplace_back(path, problem);
        continue;
      }
      if (!as_compared(left, step.target)) {
        plan.refused.emplace_back(path, kChangedSince);
        continue;
      }
      step.kind = step.target.kind;
      if (step.kind == WalkKind::kFolder) {
        Parent parent = open_parent(left ? snap.roots->left : snap.roots->right, path, false);
        Fd sub(::openat(parent.folder.get(), parent.name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        std::vector<std::pair<std::string, EntryState>> tree;
        if (sub.ok()) read_tree(sub.get(), "", tree, step.bytes, step.files);
      } else {
        step.bytes = step.target.size;
        step.files = 1;
      }
      plan.steps.push_back(std::move(step));
    }
  }
  return plan;
}

// Carries out the steps in plan order and records what became of each. A failed step does not stop
// the others, and the traces it returns are what undo_folder_sync works from.
Result<SyncRecord> run_folder_sync(FolderSession& s, const SyncPlan& plan) {
  SyncRecord record;
  record.id = plan.id;
  record.time_ms = now_ms();
  record.action = plan.action;
  // The watcher's marks as the run starts: the run's own changes mark rows too.
  const std::vector<std::uint8_t> marked = snapshot(s).changed;
  for (const SyncStep& step : plan.steps) {
    // Taken again for each step, because a new comparison may start during the run; the steps
    // still to come are then recorded as not done.
    const Snapshot snap = snapshot(s);
    if (!snap.roots || snap.generation != plan.generation) {
      record.not_done.emplace_back(step.path, kStale);
      continue;
    }
    if (snap.busy) {
      record.not_done.emplace_back(step.path, "比較の実行中のため中止しました");
      continue;
    }
    if (step.row_id < marked.size() && marked[step.row_id]) {
      record.not_done.emplace_back(step.path, kChangedSince);
      continue;
    }
    const int target_root = step.on_left ? snap.roots->left : snap.roots->right;
    const ChosenFolder& target_folder = step.on_left ? s.left : s.right;
    if (step.op == SyncOp::kRemove) {
      Parent parent = open_parent(target_root, step.path, false);
      if (!parent.folder.ok()) {
        record.not_done.emplace_back(step.path, parent.problem);
        continue;
      }
      // The state from planning must still hold in full, since time may have passed while the user
      // looked at the plan.
      if (state_at(parent.folder.get(), parent.name) != step.target) {
        record.not_done.emplace_back(step.path, kChangedSince);
        continue;
      }
      auto trashed = trash_checked(target_folder, step.path, step.target.inode);
      if (!trashed) {
        record.not_done.emplace_back(step.path, "ゴミ箱に移せませんでした: " + trashed.error());
        continue;
      }
      SyncTrace trace;
      trace.path = step.path;
      trace.on_left = step.on_left;
      trace.trashed = *trashed;
      record.traces.push_back(std::move(trace));
      record.done.push_back(step.path);
      continue;
    }
    const int source_root = step.on_left ? snap.roots->right : snap.roots->left;
    Parent from = open_parent(source_root, step.path, false);
    if (!from.folder.ok()) {
      record.not_done.emplace_back(step.path, from.problem);
      continue;
    }
    // The source is checked before any folder is made on the target side, so a changed source
    // leaves the target untouched.
    if (state_at(from.folder.get(), from.name) != step.source) {
      record.not_done.emplace_back(step.path, kChangedSince);
      continue;
    }
    std::vector<std::string> made;
    Parent to = open_parent(target_root, step.path, true, &made);
    // Takes back the folders made for this step, deepest first: "a/b" before "a". Removing a
    // folder fails unless it is empty, so one that has received other content stays.
    auto unmake = [&] {
      for (auto it = made.rbegin(); it != made.rend(); ++it) {
        ::unlinkat(target_root, it->c_str(), AT_REMOVEDIR);
      }
    };
    if (!to.folder.ok()) {
      unmake();
      record.not_done.emplace_back(step.path, to.problem);
      continue;
    }
    if (state_at(to.folder.get(), to.name) != step.target) {
      unmake();
      record.not_done.emplace_back(step.path, kChangedSince);
      continue;
    }
    // The copy is complete beside its place before anything is replaced.
    const std::string stage = stage_name(to.name);
    // This can take long and fail halfway, for instance on a full disk; up to here the old entry
    // is still in its place, so dropping the stage is enough to go back.
    if (auto failed = copy_entry(from.folder.get(), from.name, to.folder.get(), stage);
        !failed.empty()) {
      remove_tree(to.folder.get(), stage);
      unmake();
      record.not_done.emplace_back(step.path, failed);
      continue;
    }
    // Stays empty for a create, and that is how the later steps know whether there is an old entry
    // to put back or record.
    std::optional<TrashedEntry> trashed;
    if (step.target.exists) {
      auto moved = trash_checked(target_folder, step.path, step.target.inode);
      if (!moved) {
        remove_tree(to.folder.get(), stage);
        record.not_done.emplace_back(step.path,
                                     "置き換える項目をゴミ箱に移せませんでした: " + moved.error());
        continue;
      }
      trashed = *moved;
    }
    // If something has appeared at the name since the check or the trashing, the rename fails
    // instead of overwriting it.
    if (::renameat2(to.folder.get(), stage.c_str(), to.folder.get(), to.name.c_str(),
                    RENAME_NOREPLACE) != 0) {
      // Kept before the cleanup, whose system calls may change errno.
      const std::string reason = os_error();
      remove_tree(to.folder.get(), stage);
      std::string message = "コピーを置けませんでした: " + reason;
      if (trashed) {
        // Puts the old entry back where it was; if that fails too, the message tells the user that
        // it is still in the trash.
        if (auto back = restore_from_trash(*trashed, to.folder.get(), to.name); !back) {
          message += "。置き換える前の項目はゴミ箱に残っています";
        }
      }
      unmake();
      record.not_done.emplace_back(step.path, message);
      continue;
    }
    ::fsync(to.folder.get());
    // The trashed entry is recorded before the created one. Undo goes through the traces
    // backwards, so it removes the copy first and then has the name free for the old entry.
    if (trashed) {
      SyncTrace moved;
      moved.path = step.path;
      moved.on_left = step.on_left;
      moved.trashed = *trashed;
      record.traces.push_back(std::move(moved));
    }
    SyncTrace created;
    created.path = step.path;
    created.on_left = step.on_left;
    created.created = true;
    created.made = made;
    // Taken after the rename, at the final place: undo deletes the copy only if it still looks
    // like this.
    created.left_as = state_at(to.folder.get(), to.name);
    if (created.left_as.kind == WalkKind::kFolder) {
      Fd sub(::openat(to.folder.get(), to.name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      std::uint64_t bytes = 0, files = 0;
      // The content is recorded as well, because an edit to a file deeper down does not change the
      // state of the folder at the top.
      if (sub.ok()) read_tree(sub.get(), "", created.tree, bytes, files);
    }
    record.traces.push_back(std::move(created));
    record.done.push_back(step.path);
  }
  return record;
}

// Replaces the right-hand file of a row with the merged text, by the same order of stage, trash
// and rename as a copy. Refusals before the stage is written return an error; later failures
// return a record with the entry in not_done. On success the traces let undo bring the old file
// back.
Result<SyncRecord> save_folder_merge(FolderSession& s, std::uint64_t generation,
                                     std::uint64_t row_id, const std::string& text) {
  const Snapshot snap = snapshot(s);
  if (!snap.result || !snap.roots || snap.generation != generation ||
      row_id >= snap.result->rows.size()) {
    return error(kStale);
  }
  if (snap.busy) return error("比較の実行中は保存できません。終わるまでお待ちください");
  const FolderRow& row = snap.result->rows[row_id];
  const std::string path(row.path);
  if (!row.has_left || !row.has_right || row.left_kind != WalkKind::kFile ||
      row.right_kind != WalkKind::kFile) {
    return error("両側にあるファイルだけをマージできます");
  }
  if (snap.changed[row_id]) return error(kChangedSince);
  Parent to = open_parent(snap.roots->right, path, false);
  if (!to.folder.ok()) return error(to.problem);
  const EntryState before = state_at(to.folder.get(), to.name);
  // The size is compared with the one the comparison saw, as in planning; `before` then serves as
  // the full state for the second check below.
  if (!before.exists || before.kind != WalkKind::kFile || before.size != row.right_size) {
    return error(kChangedSince);
  }
  // Read separately for the permission bits, so that the merged file gets the mode of the file it
  // replaces.
  struct stat st {};
  if (::fstatat(to.folder.get(), to.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return error("保存先を確認できませんでした: " + os_error());
  }
  SyncRecord record;
  record.id = new_identifier("sync");
  record.time_ms = now_ms();
  record.action = SyncAction::kSaveMerge;
  const std::string stage = stage_name(to.name);
  AtomicOptions options;
  options.mode = st.st_mode & 07777;
  options.replace = false;
  if (auto failed = write_file_atomically_at(to.folder.get(), stage, text, options)) {
    record.not_done.emplace_back(path, copy_failure(*failed));
    return record;
  }
  // Checked again just before the old file goes: nobody wrote it meanwhile.
  if (state_at(to.folder.get(), to.name) != before) {
    ::unlinkat(to.folder.get(), stage.c_str(), 0);
    record.not_done.emplace_back(path, kChangedSince);
    return record;
  }
  auto trashed = trash_checked(s.right, path, before.inode);
  if (!trashed) {
    ::unlinkat(to.folder.get(), stage.c_str(), 0);
    record.not_done.emplace_back(path,
                                 "元のファイルをゴミ箱に移せませんでした: " + trashed.error());
    return record;
  }
  if (::renameat2(to.folder.get(), stage.c_str(), to.folder.get(), to.name.c_str(),
                  RENAME_NOREPLACE) != 0) {
    // The message is built before the unlink, which could overwrite errno.
    std::string message = "マージ結果を置けませんでした: " + os_error();
    ::unlinkat(to.folder.get(), stage.c_str(), 0);
    if (!restore_from_trash(*trashed, to.folder.get(), to.name)) {
      message += "。元のファイルはゴミ箱に残っています";
    }
    record.not_done.emplace_back(path, message);
    return record;
  }
  ::fsync(to.folder.get());
  SyncTrace moved;
  moved.path = path;
  moved.trashed = *trashed;
  record.traces.push_back(std::move(moved));
  SyncTrace created;
  created.path = path;
  created.created = true;
  created.left_as = state_at(to.folder.get(), to.name);
  record.traces.push_back(std::move(created));
  record.done.push_back(path);
  return record;
}

// A replaced entry is undone in two steps (the copy removed, the old one
// back); the user reads it as one entry.
static void note_undone(SyncRecord& record, const std::string& path) {
  // Copy removed and old entry restored both report the same path, so a replaced "a.txt" is listed
  // once.
  if (std::find(record.undo_done.begin(), record.undo_done.end(), path) == record.undo_done.end()) {
    record.undo_done.push_back(path);
  }
}

// Goes back through the traces and undoes what still looks as the run left it; the rest is
// reported with a reason. The generation is not compared, so an undo also works after a new
// comparison, using the roots open at that time.
void undo_folder_sync(FolderSession& s, SyncRecord& record) {
  const Snapshot snap = snapshot(s);
  // Set before the work and kept even if some entries fail; what happened to each path is told by
  // undo_done and undo_not_done.
  record.undone = true;
  if (!snap.roots) {
    for (const auto& t : record.traces) record.undo_not_done.emplace_back(t.path, kStale);
    return;
  }
  for (auto it = record.traces.rbegin(); it != record.traces.rend(); ++it) {
    const SyncTrace& t = *it;
    const int root = t.on_left ? snap.roots->left : snap.roots->right;
    Parent parent = open_parent(root, t.path, false);
    if (!parent.folder.ok()) {
      record.undo_not_done.emplace_back(t.path, parent.problem);
      continue;
    }
    if (t.created) {
      bool same = state_at(parent.folder.get(), parent.name) == t.left_as;
      // A folder's own state does not show changes deeper down, so the whole tree is read again
      // and compared with the one recorded after the copy.
      if (same && t.left_as.kind == WalkKind::kFolder) {
        Fd sub(::openat(parent.folder.get(), parent.name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        std::vector<std::pair<std::string, EntryState>> tree;
        std::uint64_t bytes = 0, files = 0;
        if (sub.ok()) read_tree(sub.get(), "", tree, bytes, files);
        same = tree == t.tree;
      }
      if (!same) {
        record.undo_not_done.emplace_back(
            t.path, "操作の後に変更されているため、コピーした項目を残しました");
        continue;
      }
      // The copy is deleted outright rather than trashed, which is acceptable because it was just
      // found unchanged since the run made it.
      if (!remove_tree(parent.folder.get(), parent.name)) {
        record.undo_not_done.emplace_back(t.path,
                                          "コピーした項目を削除できませんでした: " + os_error());
        continue;
      }
      ::fsync(parent.folder.get());
      // Folders made for the copy go deepest first, and those that now hold something else stay,
      // because only an empty folder can be removed this way.
      for (auto m = t.made.rbegin(); m != t.made.rend(); ++m) {
        ::unlinkat(root, m->c_str(), AT_REMOVEDIR);
      }
      note_undone(record, t.path);
      continue;
    }
    // Reached for traces of trashed entries, both from removals and from replacements, whose copy
    // was handled just before.
    if (auto back = restore_from_trash(t.trashed, parent.folder.get(), parent.name); !back) {
      record.undo_not_done.emplace_back(t.path, "ゴミ箱から戻せませんでした: " + back.error());
      continue;
    }
    note_undone(record, t.path);
  }
}

// Wire form of a plan for the page: the steps, the refusals, and totals for each kind of
// operation. Creates of 10 and 30 bytes, for example, give create a count of 2 and 40 bytes.
Json sync_plan_json(const SyncPlan& plan) {
  Json steps = Json::array();
  struct Total {
    std::uint64_t count = 0, bytes = 0;
  } create, replace, remove;
  for (const auto& st : plan.steps) {
    steps.push_back({{"rowId", st.row_id},
                     {"path", display_path(st.path)},
                     {"side", st.on_left ? "left" : "right"},
                     {"op", op_word(st.op)},
                     {"kind", kind_word(st.kind)},
                     {"bytes", st.bytes},
                     {"files", st.files},
                     {"replacedBytes", st.replaced_bytes}});
    // A reference, so that the additions land in the chosen total and not in a copy.
    Total& t = st.op == SyncOp::kCreate ? create : st.op == SyncOp::kReplace ? replace : remove;
    ++t.count;
    t.bytes += st.op == SyncOp::kRemove ? st.bytes : st.bytes;
  }
  auto total = [](const Total& t) { return Json{{"count", t.count}, {"bytes", t.bytes}}; };
  return Json{
      {"planId", plan.id},
      {"action", sync_action_word(plan.action)},
      {"steps", steps},
      {"refused", pairs_json(plan.refused)},
      {"totals",
       {{"create", total(create)}, {"replace", total(replace)}, {"remove", total(remove)}}}};
}

// Wire form of a record. The traces are left out, so the page sees the results and the id, while
// the data needed for undo stays on this side.
Json sync_record_json(const SyncRecord& r) {
  return Json{{"actionId", r.id},
              {"time", r.time_ms},
              {"action", sync_action_word(r.action)},
              {"done", paths_json(r.done)},
              {"notDone", pairs_json(r.not_done)},
              {"undone", r.undone},
              {"undoDone", paths_json(r.undo_done)},
              {"undoNotDone", pairs_json(r.undo_not_done)}};
}

}  // namespace kelvorin::engine
