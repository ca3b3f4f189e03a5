#include "folder_compare.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "diff_rows.hpp"
#include "folder_text.hpp"
#include "folder_walk.hpp"
#include "line_comparison.hpp"
#include "line_index.hpp"

namespace kelvorin::engine {
namespace {

std::string lower_extension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext(path.substr(dot + 1));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Reads a whole descriptor, up to `cap` bytes; false on a read error (errno set)
// or when the file holds more than `cap`.
bool read_all(int fd, std::uint64_t cap, std::string* out, bool* over) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (out->size() + static_cast<std::size_t>(n) > cap) {
      *over = true;
      return true;
    }
    out->append(buffer, static_cast<std::size_t>(n));
  }
}

// Compares two descriptors chunk by chunk; -1 on a read error (errno set).
int same_stream(int a, int b) {
  constexpr std::size_t kChunk = 1 << 17;
  auto left = std::make_unique<char[]>(kChunk);
  auto right = std::make_unique<char[]>(kChunk);
  for (;;) {
    std::size_t got_left = 0, got_right = 0;
    // Fill both chunks fully (a short read is not the end of a file).
    while (got_left < kChunk) {
      const ssize_t n = ::read(a, left.get() + got_left, kChunk - got_left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      got_left += static_cast<std::size_t>(n);
    }
    while (got_right < kChunk) {
      const ssize_t n = ::read(b, right.get() + got_right, kChunk - got_right);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      got_right += static_cast<std::size_t>(n);
    }
    if (got_left != got_right || std::memcmp(left.get(), right.get(), got_left) != 0) return 0;
    if (got_left < kChunk) return 1;
  }
}

bool side_text(std::string_view text, SideText* side) {
  ByteBuffer buffer;
  if (!buffer.append(text.data(), text.size())) return false;
  side->text.storage = std::move(buffer);
  side->text.offset = 0;
  return split_lines(side->view(), 0xFFFFFFFEu, CancelToken(), &side->lines) == SplitOutcome::kDone;
}

}  // namespace

const char* pair_content_word(PairContent content) {
  switch (content) {
    case PairContent::kText:
      return "text";
    case PairContent::kBinary:
      return "binary";
    case PairContent::kDocument:
      return "document";
    case PairContent::kLarge:
      return "large";
  }
  return "text";
}

bool has_binary_extension(std::string_view path) {
  static const std::set<std::string> kBinary = {
      "7z",  "avi", "bmp",  "bz2", "class", "dll", "dmg", "doc",  "exe",  "flac", "gif",   "gz",
      "ico", "jar", "jpeg", "jpg", "m4a",   "m4v", "mkv", "mov",  "mp3",  "mp4",  "ogg",   "ogv",
      "otf", "png", "rar",  "so",  "tar",   "ttf", "wav", "webm", "webp", "woff", "woff2", "zip"};
  return kBinary.count(lower_extension(path)) != 0;
}

bool has_document_extension(std::string_view path) {
  static const std::set<std::string> kDocuments = {"pdf", "docx", "xlsx", "xls"};
  return kDocuments.count(lower_extension(path)) != 0;
}

namespace {

// Aligns two decoded texts line by line into `v`'s stats and first
// difference. Line endings and a final break alone keep texts the same, but
// only texts read exactly: replaced bytes would hide a difference.
void align_texts(std::string_view left, std::string_view right, bool exact,
                 const CancelToken& cancel, PairVerdict* v) {
  SideText ls, rs;
  if (!side_text(left, &ls) || !side_text(right, &rs)) {
    if (v->content == PairContent::kText) v->content = PairContent::kLarge;
    return;
  }
  std::vector<std::uint8_t> lc, rc;
  if (!compare_lines(ls, rs, false, cancel, &lc, &rc)) return;
  DiffRows rows = build_rows(lc.data(), lc.size(), rc.data(), rc.size(), {}, cancel);
  v->has_stats = true;
  v->stats = {static_cast<std::uint32_t>(rows.stats.added),
              static_cast<std::uint32_t>(rows.stats.removed),
              static_cast<std::uint32_t>(rows.stats.modified),
              static_cast<std::uint32_t>(rows.stats.unchanged),
              static_cast<std::uint32_t>(rows.stats.total)};
  for (const auto& run : rows.runs) {
    if (run.kind == RowKind::kEqual) continue;
    v->preview_left = run.has_left() ? run.left_start + 1 : 1;
    v->preview_right = run.has_right() ? run.right_start + 1 : 1;
    break;
  }
  v->same = rows.change_count() == 0 && exact;
}

}  // namespace

PairVerdict compare_contents(std::string_view path, std::string_view left, std::string_view right,
                             const CancelToken& cancel) {
  PairVerdict v;
  if (left == right) {
    v.same = v.bytes_equal = true;
    if (has_document_extension(path)) v.content = PairContent::kDocument;
    if (has_binary_extension(path)) v.content = PairContent::kBinary;
    return v;
  }
  // From here on the bytes differ, so whatever cannot be read as text is different.
  if (has_document_extension(path)) {
    v.content = PairContent::kDocument;
    return v;
  }
  if (has_binary_extension(path)) {
    v.content = PairContent::kBinary;
    return v;
  }
  if (left.size() > kMaxAlignedBytes || right.size() > kMaxAlignedBytes) {
    v.content = PairContent::kLarge;
    return v;
  }
  FolderText a = decode_folder_text(left);
  FolderText b = decode_folder_text(right);
  v.left_encoding = a.code;
  v.right_encoding = b.code;
  if (a.binary || b.binary) {
    v.content = PairContent::kBinary;
    return v;
  }
  align_texts(a.text, b.text, a.exact && b.exact, cancel, &v);
  return v;
}

PairVerdict compare_document_texts(std::string_view left, std::string_view right,
                                   const CancelToken& cancel) {
  PairVerdict v;
  v.content = PairContent::kDocument;
  if (left.size() > kMaxAlignedBytes || right.size() > kMaxAlignedBytes) return v;
  align_texts(left, right, true, cancel, &v);
  return v;
}

PairVerdict compare_file_pair(int left_root, int right_root, const std::string& path,
                              bool follow_links, const CancelToken& cancel) {
  PairVerdict v;
  const int a = open_below(left_root, path, follow_links);
  if (a < 0) v.left_errno = errno;
  const int b = open_below(right_root, path, follow_links);
  if (b < 0) v.right_errno = errno;
  auto close_both = [&] {
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
  };
  if (a < 0 || b < 0) {
    close_both();
    return v;
  }
  struct stat sa {
  }, sb{};
  ::fstat(a, &sa);
  ::fstat(b, &sb);
  if (sa.st_size == sb.st_size) {
    const int same = same_stream(a, b);
    if (same < 0) {
      v.left_errno = errno;
      close_both();
      return v;
    }
    if (same == 1) {
      close_both();
      v.same = v.bytes_equal = true;
      if (has_document_extension(path)) v.content = PairContent::kDocument;
      if (has_binary_extension(path)) v.content = PairContent::kBinary;
      return v;
    }
    ::lseek(a, 0, SEEK_SET);
    ::lseek(b, 0, SEEK_SET);
  }
  if (has_document_extension(path) || has_binary_extension(path)) {
    close_both();
    return compare_contents(path, "a", "b", cancel);
  }
  std::string left, right;
  bool over = false;
  if (!read_all(a, kMaxAlignedBytes, &left, &over)) v.left_errno = errno;
  if (!read_all(b, kMaxAlignedBytes, &right, &over)) v.right_errno = errno;
  close_both();
  if (v.unreadable()) return v;
  if (over) {
    v.content = PairContent::kLarge;
    return v;
  }
  return compare_contents(path, left, right, cancel);
}

}  // namespace kelvorin::engine
