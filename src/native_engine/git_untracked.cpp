/*
 * Builds git-style patch text that presents files read straight from the file system as newly
 * added, without running git. read_listed_paths turns a newline-separated listing into raw path
 * bytes, undoing the C-style quoting that header_path applies again on the way out.
 * untracked_patch opens paths of that form relative to one directory descriptor, applies the count
 * and size limits, and hands non-empty text to append_added_lines for the hunk. An entry that
 * cannot be examined or read is left out and the rest still appear, so a short patch does not
 * signal failure.
 */
#include "git_untracked.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "git_text.hpp"

namespace kelvorin::engine {
namespace {

// A path as git writes it in a patch header: quoted with C escapes when it
// holds a byte outside printable ASCII, a quote or a backslash.
std::string header_path(const std::string& prefix, const std::string& path) {
  const std::string whole = prefix + path;
  const bool plain = std::all_of(whole.begin(), whole.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x7f && c != '"' && c != '\\';
  });
  if (plain) return whole;
  std::string out = "\"";
  for (char c : whole) {
    // Without the unsigned cast a negative char would print as a long octal number; byte 0xE3 must
    // become \343, which with its terminator fills the five-byte buffer.
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b >= 0x7f) {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", b);
      out += octal;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Reads at most `size` bytes, the length seen by the earlier stat: a file that has grown since is
// cut there, and one that has shrunk gives the shorter content.
bool read_all(int fd, std::uint64_t size, std::string& out) {
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out.data() + got, size - got);
    if (n == 0) break;
    if (n < 0) return false;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

// Expects non-empty content. For "a\nb" one newline plus the unterminated tail makes two lines, so
// the hunk reads "@@ -0,0 +1,2 @@"; a single line drops the count, as git does.
void append_added_lines(std::string& patch, const std::string& name, std::string_view content) {
  std::uint64_t lines = 0;
  for (char c : content) lines += c == '\n';
  const bool unterminated = !content.empty() && content.back() != '\n';
  if (unterminated) ++lines;
  patch += "--- /dev/null\n+++ " + name + "\n";
  patch += "@@ -0,0 +1";
  if (lines != 1) patch += "," + std::to_string(lines);
  patch += " @@\n";
  std::size_t start = 0;
  while (start < content.size()) {
    auto end = content.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = content.size();
    patch += '+';
    // Replacing ill-formed bytes line by line cannot alter the count in the hunk header, since a
    // newline is never part of an ill-formed sequence.
    patch += ensure_utf8(std::string(content.substr(start, end - start)));
    patch += '\n';
    if (last) patch += "\\ No newline at end of file\n";
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> read_listed_paths(std::string_view listing) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < listing.size()) {
    auto end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    const std::string_view line = listing.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
      out.emplace_back(line);
      continue;
    }
    std::string name;
    bool broken = false;
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
      if (line[i] != '\\') {
        name += line[i];
        continue;
      }
      // The last index holds the closing quote, so a backslash just before it has nothing to
      // escape and the whole name is dropped.
      if (++i + 1 > line.size() - 1) {
        broken = true;
        break;
      }
      const char e = line[i];
      // All three digits must lie before the closing quote: \343 gives 192 + 32 + 3 = 227, the
      // byte 0xE3. A shorter run falls through to the table below, which has no digits, and breaks
      // the name.
      if (e >= '0' && e <= '7' && i + 2 < line.size() - 1) {
        name +=
            static_cast<char>(((e - '0') << 6) | ((line[i + 1] - '0') << 3) | (line[i + 2] - '0'));
        i += 2;
        continue;
      }
      static constexpr std::string_view kFrom = "abtnvfr\"\\";
      static constexpr std::string_view kTo = "\a\b\t\n\v\f\r\"\\";
      const auto at = kFrom.find(e);
      if (at == std::string_view::npos) {
        broken = true;
        break;
      }
      name += kTo[at];
    }
    if (!broken) out.push_back(std::move(name));
  }
  return out;
}

std::string untracked_patch(const std::string& repository, const std::vector<std::string>& paths,
                            const UntrackedLimits& limits) {
  std::string patch;
  const int root = ::open(repository.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return patch;
  std::uint64_t total = 0;
  std::uint64_t listed = 0;
  for (const auto& path : paths) {
    // A name that climbs out of the repository is not git's: it is left out.
    const bool climbs = path == ".." || path.rfind("../", 0) == 0 ||
                        path.find("/../") != std::string::npos ||
                        (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0);
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos || climbs) {
      continue;
    }
    // Entries that pass the name check count here even if they turn out to be unreadable or
    // missing below.
    if (++listed > limits.files) break;
    struct stat st {};
    if (::fstatat(root, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string a = header_path("a/", path);
    const std::string b = header_path("b/", path);
    std::string content;
    std::string mode = (st.st_mode & 0111) ? "100755" : "100644";
    bool readable = true;
    if (S_ISLNK(st.st_mode)) {
      mode = "120000";
      // For a symbolic link the content is its target text, which readlinkat does not terminate,
      // so the returned length sets the size.
      content.resize(4096);
      const ssize_t n = ::readlinkat(root, path.c_str(), content.data(), content.size());
      readable = n >= 0;
      content.resize(readable ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
      const auto size = static_cast<std::uint64_t>(st.st_size);
      // An oversized file is still listed, but without content and without using up the total:
      // with 90 of 100 bytes spent, a 20-byte file is shown as binary and a later 5-byte one is
      // still read.
      if (size > limits.file_bytes || total + size > limits.total_bytes) {
        patch += "diff --git " + a + " " + b + "\nnew file mode " + mode + "\n";
        patch += "Binary files /dev/null and " + b + " differ\n";
        continue;
      }
      const int fd = ::openat(root, path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      readable = fd >= 0 && read_all(fd, size, content);
      if (fd >= 0) ::close(fd);
      total += content.size();
    } else {
      continue;  // a folder (an untracked repository inside) or a special file
    }
    if (!readable) continue;
    patch += "diff --git " + a + " " + b + "\nnew file mode " + mode + "\n";
    // An empty file has only the header lines, with no hunk.
    if (content.empty()) continue;
    // As git decides: a NUL in the first 8000 bytes makes the file binary.
    if (content.find('\0') < std::min<std::size_t>(content.size(), 8000)) {
      patch += "Binary files /dev/null and " + b + " differ\n";
      continue;
    }
    append_added_lines(patch, b, content);
  }
  ::close(root);
  return patch;
}

}  // namespace kelvorin::engine
