#pragma once
// Which encoding a text file is in, and its bytes decoded to UTF-8 for
// showing them. The detection is the file intake's, so that a file reads the
// same wherever it is opened: a byte-order mark or valid UTF-8 settles it;
// otherwise the first 64 KiB are checked for plausible Shift_JIS or EUC-JP,
// the count of multi-byte characters breaking a tie; a file plausible in none
// is "bytes" and is shown as UTF-8 with its ill-formed bytes marked.
//
// Decoding is for display only: two texts are equal when their bytes are, and
// nothing here is meant to decide that. A decode says whether it was exact
// (no ill-formed sequence met), so a caller can tell "shown as it is" from
// "shown with stand-ins".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::engine {

enum class TextEncoding : std::uint8_t { kUtf8, kUtf16Le, kUtf16Be, kShiftJis, kEucJp, kBytes };
enum class EncodingSource : std::uint8_t { kBom, kValidUtf8, kHeuristic, kFallback };

inline constexpr std::size_t kSniffWindowBytes = 64 * 1024;

struct EncodingGuess {
  TextEncoding encoding = TextEncoding::kUtf8;
  EncodingSource source = EncodingSource::kFallback;
  std::size_t bom_length = 0;  // a byte-order mark at the start: not text
};

// The whole of `bytes` is checked for UTF-8; only the sniff window for the
// Japanese encodings (a character starting inside it is checked in full).
EncodingGuess detect_encoding(std::string_view bytes);

// The intake's names: "utf-8", "utf-16le", "utf-16be", "shift_jis",
// "euc-jp", and "bytes" for a text that is valid in none of them.
const char* encoding_id(TextEncoding encoding);
// What the user reads: "UTF-8", "UTF-16 LE", "UTF-16 BE", "Shift_JIS",
// "EUC-JP", "バイト列".
const char* encoding_label(TextEncoding encoding);
// "bom", "valid-utf8", "heuristic", "fallback".
const char* encoding_source_id(EncodingSource source);

// What stands for an ill-formed sequence: one U+FFFD per maximal ill-formed
// part (as the web engine's decoder does), or every such byte written as
// `\xNN` (upper-case hexadecimal) so that different bytes look different.
enum class InvalidBytes : std::uint8_t { kReplace, kEscape };

// A span of the decoded text, in its UTF-8 bytes, that stands for ill-formed
// input; adjacent stand-ins form one span.
struct ByteSpan {
  std::size_t begin = 0, end = 0;
  bool operator==(const ByteSpan&) const = default;
};

struct DisplayText {
  std::string text;   // UTF-8
  bool exact = true;  // no ill-formed sequence was met
  std::vector<ByteSpan> invalid;
};

// A decoder for many pieces of one encoding (the lines of a page, say); it
// holds a converter, so one instance serves one thread. `bytes` are text
// only: a byte-order mark is the caller's to skip (EncodingGuess::bom_length).
// UTF-16 pieces are whole code units; a piece of odd length ends in an
// ill-formed byte.
class DisplayDecoder {
 public:
  explicit DisplayDecoder(TextEncoding encoding);
  ~DisplayDecoder();
  DisplayDecoder(const DisplayDecoder&) = delete;
  DisplayDecoder& operator=(const DisplayDecoder&) = delete;

  TextEncoding encoding() const { return encoding_; }
  // Replaces `out` with the decoded piece.
  void decode(std::string_view bytes, InvalidBytes mode, DisplayText* out);
  // True when `bytes` decode without any ill-formed sequence; no text is kept.
  bool exact(std::string_view bytes);

 private:
  TextEncoding encoding_;
  void* converter_ = nullptr;  // the C library's converter for the Japanese encodings
};

// One piece decoded at once.
DisplayText decode_for_display(std::string_view bytes, TextEncoding encoding,
                               InvalidBytes mode = InvalidBytes::kReplace);

// Length of the well-formed UTF-8 sequence at p (avail > 0 bytes there), or 0
// when it is ill-formed; then *subpart is the length of its maximal ill-formed
// part, which Unicode counts as one replacement.
std::size_t utf8_sequence_length(const unsigned char* p, std::size_t avail, std::size_t* subpart);

}  // namespace kelvorin::engine
