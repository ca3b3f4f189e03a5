#pragma once
// Deciding one pair of files of a folder comparison. Bytes decide first: two
// files with equal bytes are the same without being decoded. Files whose
// bytes differ are compared as texts, decoded with the intake's detection,
// and only texts that decode exactly on both sides may still come out the
// same (when they differ only in line endings or a final line break).
// Binary files and texts too large to align are different; documents are
// different until the page has extracted their texts (compare_document_texts).

#include <cstdint>
#include <string>
#include <string_view>

#include "cancellation.hpp"
#include "folder_text.hpp"

namespace kelvorin::engine {

enum class PairContent : std::uint8_t { kText, kBinary, kDocument, kLarge };
const char* pair_content_word(PairContent content);

// Line counts of an aligned pair; a file the engine aligns has fewer than 2^32 lines.
struct PairLineStats {
  std::uint32_t added = 0, removed = 0, modified = 0, unchanged = 0, total = 0;
};

// Kept for every row of a session, so it stays small and holds no strings.
struct PairVerdict {
  bool same = false;
  bool bytes_equal = false;
  PairContent content = PairContent::kText;
  bool has_stats = false;
  FolderEncoding left_encoding = 0, right_encoding = 0;
  PairLineStats stats;
  // 1-based lines where the first difference begins on each side.
  std::uint32_t preview_left = 1, preview_right = 1;
  // The errno when a side could not be read (0 when it was); the pair is then skipped.
  int left_errno = 0, right_errno = 0;
  bool unreadable() const { return left_errno != 0 || right_errno != 0; }
};

// Texts larger than this are not aligned line by line.
inline constexpr std::uint64_t kMaxAlignedBytes = 64ull << 20;

// The pair's verdict from both files' whole bytes (already known to differ or not).
PairVerdict compare_contents(std::string_view path, std::string_view left, std::string_view right,
                             const CancelToken& cancel);

// A document pair's verdict from the texts the page extracted from both
// files (UTF-8), whose bytes are known to differ.
PairVerdict compare_document_texts(std::string_view left, std::string_view right,
                                   const CancelToken& cancel);

// Reads the pair below both chosen folders and decides it.
PairVerdict compare_file_pair(int left_root, int right_root, const std::string& path,
                              bool follow_links, const CancelToken& cancel);

// Named like a binary format, or a document the page converts.
bool has_binary_extension(std::string_view path);
bool has_document_extension(std::string_view path);

}  // namespace kelvorin::engine
