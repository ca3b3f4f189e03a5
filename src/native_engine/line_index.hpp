#pragma once
// Where each line of a decoded text begins. A line break is LF, CR LF or a
// lone CR; line contents never include it. Only offsets are kept, so a text of
// millions of lines costs four bytes a line on top of the text itself.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cancellation.hpp"

namespace kelvorin::engine {

enum class EolKind { kNone, kLf, kCrlf, kMixed };
const char* eol_word(EolKind kind);

struct LineIndex {
  // Line k spans [starts[k], starts[k + 1]) including its break; the last
  // entry is the end of the text.
  std::vector<std::uint32_t> starts{0};
  EolKind eol = EolKind::kNone;
  bool ends_with_break = true;  // also for an empty text

  std::size_t count() const { return starts.size() - 1; }
  bool no_newline_at_end() const { return count() > 0 && !ends_with_break; }
};

// The content of line k, without its break. Contents hold no CR or LF, so the
// break is read back from the bytes just before the next line's start.
inline std::string_view line_at(std::string_view text, const LineIndex& index, std::size_t k) {
  std::size_t begin = index.starts[k];
  std::size_t end = index.starts[k + 1];
  if (end > begin && text[end - 1] == '\n') --end;
  if (end > begin && text[end - 1] == '\r') --end;
  return text.substr(begin, end - begin);
}

enum class SplitOutcome { kDone, kTooManyLines, kTooLarge, kCancelled };

// Offsets are 32 bits: a file is at most 2 GiB and decoding grows it by half
// at most, so only a text made some other way can be refused as too large.
inline constexpr std::size_t kMaxIndexedBytes = 0xFFFFFFFFu;

// Cuts `text` into lines; refuses more than `max_lines` lines.
SplitOutcome split_lines(std::string_view text, std::size_t max_lines, const CancelToken& cancel,
                         LineIndex* out);

}  // namespace kelvorin::engine
