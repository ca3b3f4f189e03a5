/*
 * Lists a folder tree depth first into a deque of entries, and opens single files below a root
 * descriptor. Walker::walk reads and sorts one folder's names, and visit classifies each name and
 * calls walk again for folders, so a folder's entry comes directly before its contents. The limit
 * and the cancel flag are shared by all levels, which is how a stop deep in the tree unwinds the
 * whole recursion. Paths and messages are stored in the outcome's PathArena and entries hold views
 * into it, so the arena must outlive them. path_less expresses the same order for comparing paths
 * outside a walk.
 */
#include "folder_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace kelvorin::engine {
namespace {

std::string os_message(int err) { return std::strerror(err); }

// Device and inode together identify a folder whatever path led to it; an inode number alone can
// repeat on another device.
struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator<(const FolderId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

class Walker {
 public:
  Walker(const WalkOptions& options, const CancelToken& cancel,
         const std::function<void(std::size_t)>& listed)
      : options_(options), cancel_(cancel), listed_(listed) {}

  // Lists the folder open at `fd` (closed here) whose entries are named `prefix` + name.
  void walk(int fd, const std::string& prefix, WalkEntry* self) {
    // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      ::close(fd);
      if (self != nullptr) {
        self->kind = WalkKind::kUnreadable;
        self->detail = outcome.paths->add(os_message(errno));
      }
      return;
    }
    std::vector<std::string> names;
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.emplace_back(e->d_name);
    }
    // readdir returns names in no useful order. string_view compares bytes as unsigned, which
    // matches path_less.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return std::string_view(a) < std::string_view(b);
    });
    if (self != nullptr) self->empty = names.empty();
    // The descriptor belongs to the stream, so it stays open until all children are visited. Each
    // level of nesting therefore holds one open descriptor.
    const int dfd = ::dirfd(dir);
    for (const auto& name : names) {
      if (stopped()) break;
      visit(dfd, name, prefix + name);
    }
    ::closedir(dir);
  }

  bool stopped() {
    if (outcome.truncated) return true;
    // The token is asked on every 1024th call only, counted across all folders. Once seen, the
    // request is remembered in cancelled_, so each level above stops at its next name.
    if ((++steps_ & 1023) == 0 && cancel_.requested()) cancelled_ = true;
    return cancelled_;
  }

  WalkOutcome outcome;
  std::set<FolderId> ancestors;

 private:
  // Adds an entry, or stops the walk when the limit is reached.
  WalkEntry* add(WalkEntry entry) {
    // Checked before adding, so a tree with exactly max_entries entries is not marked truncated;
    // one more entry is what sets the flag.
    if (outcome.entries.size() >= options_.max_entries) {
      outcome.truncated = true;
      return nullptr;
    }
    outcome.entries.push_back(std::move(entry));
    // Reports at 4096, 8192 and so on; walk_folder reports the final count itself.
    if (listed_ && (outcome.entries.size() & 4095) == 0) listed_(outcome.entries.size());
    return &outcome.entries.back();
  }

  void visit(int dfd, const std::string& name, std::string path) {
    struct stat st {};
    WalkEntry entry;
    entry.path = outcome.paths->add(path);
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      entry.kind = WalkKind::kUnreadable;
      entry.detail = outcome.paths->add(os_message(errno));
      add(std::move(entry));
      return;
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (!options_.follow_links || ::fstatat(dfd, name.c_str(), &target, 0) != 0) {
        // Not followed, or dangling: the link itself, with its target as a path.
        std::string to(4096, '\0');
        // readlinkat adds no terminating NUL, so the length comes from n. A failed read leaves an
        // empty target, and one longer than the buffer is cut to 4096 bytes.
        const ssize_t n = ::readlinkat(dfd, name.c_str(), to.data(), to.size());
        entry.kind = WalkKind::kLink;
        entry.detail = outcome.paths->add(
            std::string_view(to.data(), n < 0 ? 0 : static_cast<std::size_t>(n)));
        add(std::move(entry));
        return;
      }
      // From here on a followed link is treated as what it points to, with the target's size and
      // identity but the link's own path.
      st = target;
    }
    if (S_ISREG(st.st_mode)) {
      entry.kind = WalkKind::kFile;
      entry.size = static_cast<std::uint64_t>(st.st_size);
      add(std::move(entry));
      return;
    }
    if (!S_ISDIR(st.st_mode)) {
      entry.kind = WalkKind::kSpecial;
      add(std::move(entry));
      return;
    }
    const FolderId id{st.st_dev, st.st_ino};
    // The set holds only the folders on the way from the root to this one, since each is erased
    // after its walk. A folder reached through two separate links is thus listed twice, while a
    // link back to a folder above ends here.
    if (ancestors.count(id) != 0) {
      entry.kind = WalkKind::kLinkLoop;
      add(std::move(entry));
      return;
    }
    entry.kind = WalkKind::kFolder;
    const std::string prefix = std::string(entry.path) + "/";
    WalkEntry* self = add(std::move(entry));
    // At the limit the folder was not recorded, so its contents must not be listed either.
    if (self == nullptr) return;
    const std::size_t at = outcome.entries.size() - 1;
    // The name may be swapped for a link after fstatat looked at it. O_NOFOLLOW makes the open
    // fail then, and the entry becomes unreadable instead of leading elsewhere.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (options_.follow_links ? 0 : O_NOFOLLOW);
    const int fd = ::openat(dfd, name.c_str(), flags);
    if (fd < 0) {
      outcome.entries[at].kind = WalkKind::kUnreadable;
      outcome.entries[at].detail = outcome.paths->add(os_message(errno));
      return;
    }
    ancestors.insert(id);
    // The entry may move while its folder is listed: address it by position.
    WalkEntry probe;
    // walk closes fd on both of its paths. It reports through probe, whose detail is a view into
    // the arena and so can be copied to the entry afterwards.
    walk(fd, prefix, &probe);
    ancestors.erase(id);
    if (probe.kind == WalkKind::kUnreadable) {
      outcome.entries[at].kind = WalkKind::kUnreadable;
      outcome.entries[at].detail = probe.detail;
    } else {
      outcome.entries[at].empty = probe.empty;
    }
  }

  const WalkOptions& options_;
  const CancelToken& cancel_;
  const std::function<void(std::size_t)>& listed_;
  std::size_t steps_ = 0;
  bool cancelled_ = false;
};

}  // namespace

std::string_view PathArena::add(std::string_view path) {
  if (path.size() > kBlock) {
    // A path longer than a block gets one of its own, set before the open block.
    auto own = std::make_unique<char[]>(path.size());
    std::memcpy(own.get(), path.data(), path.size());
    const std::string_view view(own.get(), path.size());
    // The open block must stay last because the code below appends to blocks_.back(). With no
    // block yet, used_ still equals kBlock, so the next path that is not empty opens a fresh one.
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(own));
    return view;
  }
  // With 262100 of 262144 bytes used, a path of 60 bytes does not fit in the remaining 44; they
  // stay unused, since a path is never split.
  if (path.size() > kBlock - used_) {
    blocks_.push_back(std::make_unique<char[]>(kBlock));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  std::memcpy(at, path.data(), path.size());
  used_ += path.size();
  return {at, path.size()};
}

bool path_less(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    // A separator ends a component, so it sorts before every byte of a name.
    const unsigned x = a[i] == '/' ? 0 : static_cast<unsigned char>(a[i]);
    // As raw bytes '-' is 45 and '/' is 47, which would put "a-b" before "a/x". The unsigned cast
    // keeps bytes from 0x80 up after ASCII where char is signed.
    const unsigned y = b[i] == '/' ? 0 : static_cast<unsigned char>(b[i]);
    return x < y;
  }
  // One path is a prefix of the other, so "a" sorts before "a/x": a folder comes before its
  // contents.
  return a.size() < b.size();
}

Result<WalkOutcome> walk_folder(int root_fd, const WalkOptions& options, const CancelToken& cancel,
                                const std::function<void(std::size_t)>& listed) {
  // Opening "." gives a separate descriptor with its own read position. The walk can close it
  // without touching the caller's root_fd.
  const int fd = ::openat(root_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error("フォルダを読み込めませんでした: " + os_message(errno));
  struct stat st {};
  Walker walker(options, cancel, listed);
  // The root counts as an ancestor too, so a followed link back to it is reported as a loop.
  if (::fstat(fd, &st) == 0) walker.ancestors.insert({st.st_dev, st.st_ino});
  WalkEntry root;
  walker.walk(fd, "", &root);
  if (root.kind == WalkKind::kUnreadable) {
    return error("フォルダを読み込めませんでした: " + std::string(root.detail));
  }
  if (listed) listed(walker.outcome.entries.size());
  return std::move(walker.outcome);
}

int open_below(int root_fd, const std::string& path, bool follow_links) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Here the kernel enforces the rules while it resolves the path, so nothing can change between a
  // check and the open. With follow_links the value 0 leaves ordinary resolution in place.
  how.resolve = follow_links ? 0 : (RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
  int fd = static_cast<int>(::syscall(SYS_openat2, root_fd, path.c_str(), &how, sizeof how));
  if (fd < 0 && errno == ENOSYS) {
    // Kernels before 5.6: one component at a time, none of them a link.
    if (!follow_links &&
        (path.rfind("../", 0) == 0 || path.find("/../") != std::string::npos || path == "..")) {
      errno = EXDEV;
      return -1;
    }
    // The loop closes each folder once the next is open, so it starts from a duplicate to leave
    // root_fd open for the caller.
    int dir = ::dup(root_fd);
    std::size_t begin = 0;
    while (dir >= 0) {
      const std::size_t slash = path.find('/', begin);
      const std::string part =
          path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
      const bool last = slash == std::string::npos;
      // For "a/b/c", a and b are opened as folders and only c gets the file flags. O_NOFOLLOW
      // covers just the final component of one openat call, which is why each component needs its
      // own.
      const int flags = (last ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_RDONLY | O_DIRECTORY) |
                        O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
      const int next = ::openat(dir, part.c_str(), flags);
      const int saved = errno;
      ::close(dir);
      // close may change errno, and the caller needs the value from openat. A failure midway makes
      // dir negative, which ends the loop with that errno in place.
      errno = saved;
      if (last) return next;
      dir = next;
      begin = slash + 1;
    }
    return -1;
  }
  if (fd < 0) return -1;
  struct stat st {};
  // The test is made on the open descriptor, so it describes the very file that would be read,
  // whatever happens to the name.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // Opened without blocking so that a FIFO put in a file's place cannot hang
  // the read; a regular file reads the same either way.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

std::string display_path(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  static constexpr char kHex[] = "0123456789ABCDEF";
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The lead byte's high bits give the length: 110 means 2, 1110 means 3, 11110 means 4. A
    // continuation byte in this place gives 0 and is escaped.
    std::size_t len = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 0;
    bool ok = len != 0 && i + len <= bytes.size();
    if (ok && len > 1) {
      // The mask keeps the lead byte's payload bits. For E3 81 82 it is 0x0F, giving 3, then 3 *
      // 64 + 1 = 193, then 193 * 64 + 2 = 12354, which is U+3042.
      std::uint32_t cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len && ok; ++k) {
        const auto cc = static_cast<unsigned char>(bytes[i + k]);
        ok = (cc & 0xC0) == 0x80;
        cp = (cp << 6) | (cc & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
      static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (ok) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      // Only this byte is escaped and decoding resumes at the next one, so a valid character after
      // a broken lead byte is still shown. The overlong pair C0 AF becomes "\xC0\xAF".
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    }
  }
  return out;
}

}  // namespace kelvorin::engine
