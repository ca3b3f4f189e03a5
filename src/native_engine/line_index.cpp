/*
 * Splits a text into lines by recording the offset where each starts and noting which line breaks
 * occur. The break bytes are first counted to reserve the offsets, then found one after another;
 * both passes take 16 bytes at a time with SSE2 and finish byte by byte. Line k spans `starts[k]`
 * to `starts[k + 1]`, its break included.
 */
#include "line_index.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvorin::engine {
namespace {

// Position of the next CR or LF at or after `from`, or n.
inline std::size_t next_break(const char* p, std::size_t from, std::size_t n) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  // Only whole blocks are loaded, so nothing past `n` is read; the loop below handles the tail.
  while (from + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    // Bit k of the mask stands for byte k, so the lowest set bit is the first break; the zero
    // check matters because `__builtin_ctz(0)` is undefined.
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
    from += 16;
  }
#endif
  while (from < n && p[from] != '\n' && p[from] != '\r') ++from;
  return from;
}

// An upper bound on the number of breaks, so the offsets are allocated once.
std::size_t count_break_bytes(const char* p, std::size_t n) {
  std::size_t count = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    // Byte counters, summed up before any of them can overflow.
    __m128i counters = zero;
    // Each round adds at most 1 to a counter, so 255 rounds just fit in a byte.
    for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
      counters = _mm_sub_epi8(counters, hit);  // a hit is -1
    }
    // Adds the eight counters of each half into one sum, at most 8 * 255 = 2040, so reading the
    // low 16 bits of the upper half loses nothing.
    const __m128i sums = _mm_sad_epu8(counters, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < n; ++i) count += (p[i] == '\n' || p[i] == '\r');
  return count;
}

}  // namespace

const char* eol_word(EolKind kind) {
  switch (kind) {
    case EolKind::kNone:
      return "none";
    case EolKind::kLf:
      return "lf";
    case EolKind::kCrlf:
      return "crlf";
    case EolKind::kMixed:
      return "mixed";
  }
  return "none";
}

SplitOutcome split_lines(std::string_view text, std::size_t max_lines, const CancelToken& cancel,
                         LineIndex* out) {
  const char* p = text.data();
  const std::size_t n = text.size();
  // Offsets are kept in 32 bits, so the size is checked before any is narrowed.
  if (n > kMaxIndexedBytes) return SplitOutcome::kTooLarge;
  std::vector<std::uint32_t> starts;
  // The extra two are the leading 0 and the end of an unbroken last line. "a\r\nb" has two break
  // bytes, giving a bound of 4 for the three offsets 0, 3, 4.
  const std::size_t bound = count_break_bytes(p, n) + 2;
  starts.reserve(bound < max_lines + 2 ? bound : max_lines + 2);
  starts.push_back(0);
  std::size_t lf = 0, crlf = 0, lone_cr = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t at = next_break(p, i, n);
    if (at == n) break;
    if (p[at] == '\n') {
      ++lf;
      i = at + 1;
    } else if (at + 1 < n && p[at + 1] == '\n') {
      // A CR directly before an LF is one break, so both bytes are skipped together.
      ++crlf;
      i = at + 2;
    } else {
      ++lone_cr;
      i = at + 1;
    }
    // `starts` holds one entry more than the lines found so far. With `max_lines` 2, "a\nb\nc\n"
    // is refused at its third break, when the size is 3.
    if (starts.size() > max_lines) return SplitOutcome::kTooManyLines;
    starts.push_back(static_cast<std::uint32_t>(i));
    // Cancellation is looked at once per 65536 offsets, to keep the loop fast.
    if ((starts.size() & 0xFFFF) == 0 && cancel.requested()) return SplitOutcome::kCancelled;
  }
  // Also true for empty text, which has the single offset 0 and no lines.
  out->ends_with_break = i == n;
  if (i < n) {
    // Text after the last break is a line of its own.
    if (starts.size() > max_lines) return SplitOutcome::kTooManyLines;
    starts.push_back(static_cast<std::uint32_t>(n));
  }
  const std::size_t kinds = (lf > 0) + (crlf > 0) + (lone_cr > 0);
  if (kinds == 0) {
    out->eol = EolKind::kNone;
  } else if (kinds > 1 || lone_cr > 0) {
    // A lone CR counts as mixed even when it is the only kind of break.
    out->eol = EolKind::kMixed;
  } else {
    out->eol = lf > 0 ? EolKind::kLf : EolKind::kCrlf;
  }
  // Handed over only on success; after any other outcome `out->starts` is as the caller left it.
  out->starts = std::move(starts);
  return SplitOutcome::kDone;
}

}  // namespace kelvorin::engine
