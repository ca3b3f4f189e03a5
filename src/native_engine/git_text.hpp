#pragma once
// Text rules for what git hands back: its output is bytes, the page needs
// UTF-8, and "trimmed" means Unicode White_Space, not just ASCII blanks.

#include <string>
#include <string_view>

namespace kelvorin::engine {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Well-formed UTF-8, each maximal ill-formed subpart replaced by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// The same text, but well-formed input is handed back in its own storage:
// a patch of tens of megabytes is neither copied nor scanned twice.
std::string ensure_utf8(std::string bytes);

// Length of the longest well-formed start of `bytes`.
std::size_t well_formed_prefix(std::string_view bytes);

// Unicode White_Space property (Unicode 15: 25 code points).
bool is_unicode_white_space(char32_t c);

// Leading and trailing White_Space removed; ill-formed bytes count as text.
std::string_view trim_unicode_white_space(std::string_view text);

// Calls `visit(code_point)` for each scalar value of well-formed UTF-8 text;
// stops early and returns false when `visit` does, or when the text is
// ill-formed.
template <class Visit>
bool for_each_code_point(std::string_view text, Visit visit);

// --- implementation of the template ---

namespace utf8_detail {
// Length of the well-formed sequence at `text[i]` and its value, or 0 when
// the bytes there are ill-formed.
std::size_t decode_one(std::string_view text, std::size_t i, char32_t& out);
}  // namespace utf8_detail

template <class Visit>
bool for_each_code_point(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t n = utf8_detail::decode_one(text, i, c);
    if (n == 0 || !visit(c)) return false;
    i += n;
  }
  return true;
}

}  // namespace kelvorin::engine
