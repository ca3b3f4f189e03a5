#include "line_interning.hpp"

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace kelvorin::engine {
namespace {

// Byte length of the whitespace character at p, or 0. Every pattern starts
// with a lead byte followed by its continuations, and in ill-formed UTF-8 a
// lead byte still starts a new part, so this finds exactly the whitespace a
// decoder would, also between stray bytes.
inline std::size_t whitespace_length(const unsigned char* p, std::size_t avail) {
  const unsigned b = p[0];
  if ((b >= 0x09 && b <= 0x0D) || b == 0x20) return 1;
  if (b == 0xC2) return avail >= 2 && p[1] == 0xA0 ? 2 : 0;  // U+00A0
  if (avail < 3) return 0;
  if (b == 0xE1) return p[1] == 0x9A && p[2] == 0x80 ? 3 : 0;  // U+1680
  if (b == 0xE2) {
    if (p[1] == 0x80) {
      const unsigned c = p[2];  // U+2000..U+200A, U+2028, U+2029, U+202F
      return (c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF ? 3 : 0;
    }
    return p[1] == 0x81 && p[2] == 0x9F ? 3 : 0;  // U+205F
  }
  if (b == 0xE3) return p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;  // U+3000
  if (b == 0xEF) return p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;  // U+FEFF
  return 0;
}

// A 64-bit hash reading eight bytes at a time; only equality of keys matters,
// and every hit is confirmed by comparing the bytes.
inline std::uint64_t hash_bytes(std::string_view s) {
  constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull;
  constexpr std::uint64_t k2 = 0xC2B2AE3D27D4EB4Full;
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t h = k1 ^ (n * k2);
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ (w * k2)) * k1;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ (w * k2)) * k1;
  }
  h ^= h >> 32;
  h *= k2;
  h ^= h >> 29;
  return h;
}

// Open addressing over ids; an id remembers its hash and one line that has
// it (global line number: left lines first, then right lines).
class InternTable {
 public:
  // `most` bounds the number of ids: reserving it once spares the copies of
  // growing, and pages never written are never made resident.
  InternTable(std::size_t expected, std::size_t most) {
    std::size_t capacity = 1024;
    while (capacity < expected * 2) capacity *= 2;
    hashes_.reserve(most);
    lines_.reserve(most);
    resize(capacity);
  }

  template <class KeyOf>
  std::uint32_t intern(std::uint32_t hash, std::string_view key, std::uint32_t line,
                       const KeyOf& key_of) {
    std::size_t slot = hash & mask_;
    for (;;) {
      const std::uint32_t entry = slots_[slot];
      if (entry == 0) break;
      const std::uint32_t id = entry - 1;
      if (hashes_[id] == hash && key_of(lines_[id]) == key) return id;
      slot = (slot + 1) & mask_;
    }
    const auto id = static_cast<std::uint32_t>(hashes_.size());
    slots_[slot] = id + 1;
    hashes_.push_back(hash);
    lines_.push_back(line);
    // Keep the table at most 60 % full so probe runs stay short.
    if ((hashes_.size()) * 5 > (mask_ + 1) * 3) resize((mask_ + 1) * 2);
    return id;
  }

  void prefetch(std::uint32_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(hashes_.size()); }

 private:
  void resize(std::size_t capacity) {
    slots_.reset(new std::uint32_t[capacity]());
    mask_ = capacity - 1;
    for (std::uint32_t id = 0; id < hashes_.size(); ++id) {
      std::size_t slot = hashes_[id] & mask_;
      while (slots_[slot] != 0) slot = (slot + 1) & mask_;
      slots_[slot] = id + 1;
    }
  }

  std::unique_ptr<std::uint32_t[]> slots_;
  std::size_t mask_ = 0;
  std::vector<std::uint32_t> hashes_;
  std::vector<std::uint32_t> lines_;
};

inline std::uint32_t fold(std::uint64_t h) { return static_cast<std::uint32_t>(h ^ (h >> 32)); }

}  // namespace

std::string_view whitespace_insensitive_key(std::string_view line, std::string& scratch) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  // Most lines are already their own key: no whitespace but single spaces
  // between other characters.
  bool plain = true;
  bool previous_space = true;  // a space at the very start is not plain
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned b = p[i];
    if (b == 0x20) {
      if (previous_space) {
        plain = false;
        break;
      }
      previous_space = true;
      continue;
    }
    if ((b >= 0x09 && b <= 0x0D) || (b >= 0x80 && whitespace_length(p + i, n - i) != 0)) {
      plain = false;
      break;
    }
    previous_space = false;
  }
  if (plain && !(n > 0 && previous_space)) return line;

  scratch.clear();
  bool pending_space = false;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t ws = whitespace_length(p + i, n - i);
    if (ws != 0) {
      pending_space = !scratch.empty();
      i += ws;
      continue;
    }
    if (pending_space) scratch.push_back(' ');
    pending_space = false;
    scratch.push_back(static_cast<char>(p[i]));
    ++i;
  }
  return scratch;
}

std::string_view whitespace_insensitive_key(std::string_view line, std::string& scratch,
                                            TextEncoding encoding) {
  const bool sjis = encoding == TextEncoding::kShiftJis;
  if (!sjis && encoding != TextEncoding::kEucJp) return whitespace_insensitive_key(line, scratch);
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  // Length of the character at i, and whether it is whitespace.
  auto character = [&](std::size_t i, bool* space) -> std::size_t {
    const unsigned b = p[i];
    *space = (b >= 0x09 && b <= 0x0D) || b == 0x20;
    std::size_t length = 1;
    if (sjis) {
      if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) length = 2;
    } else if (b == 0x8F) {
      length = 3;
    } else if (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) {
      length = 2;
    }
    if (length > n - i) length = n - i;
    if (length == 2)
      *space = sjis ? (b == 0x81 && p[i + 1] == 0x40) : (b == 0xA1 && p[i + 1] == 0xA1);
    return length;
  };
  scratch.clear();
  bool pending_space = false;
  std::size_t i = 0;
  while (i < n) {
    bool space = false;
    const std::size_t length = character(i, &space);
    if (space) {
      pending_space = !scratch.empty();
    } else {
      if (pending_space) scratch.push_back(' ');
      pending_space = false;
      scratch.append(line.data() + i, length);
    }
    i += length;
  }
  return scratch;
}

InternedLines intern_lines(std::string_view left_text, const LineIndex& left_lines,
                           std::string_view right_text, const LineIndex& right_lines,
                           bool ignore_whitespace, const CancelToken& cancel,
                           TextEncoding left_encoding, TextEncoding right_encoding) {
  InternedLines out;
  const std::size_t nl = left_lines.count();
  const std::size_t nr = right_lines.count();
  out.left.resize(nl);
  out.right.resize(nr);

  // First every key's hash, the two sides on two threads; each side's id
  // array holds the hashes until the ids replace them.
  auto hash_side = [&](std::string_view text, const LineIndex& lines, TextEncoding encoding,
                       std::uint32_t* hashes) {
    std::string scratch;
    for (std::size_t k = 0; k < lines.count(); ++k) {
      std::string_view key = line_at(text, lines, k);
      if (ignore_whitespace) key = whitespace_insensitive_key(key, scratch, encoding);
      hashes[k] = fold(hash_bytes(key));
      if ((k & 0xFFFF) == 0 && cancel.requested()) return;
    }
  };
  {
    std::thread right_hashing;
    try {
      right_hashing = std::thread(
          [&] { hash_side(right_text, right_lines, right_encoding, out.right.data()); });
    } catch (const std::system_error&) {
      hash_side(right_text, right_lines, right_encoding, out.right.data());
    }
    hash_side(left_text, left_lines, left_encoding, out.left.data());
    if (right_hashing.joinable()) right_hashing.join();
  }
  if (cancel.requested()) return out;

  InternTable table(nl > nr ? nl : nr, nl + nr);
  std::string scratch_line, scratch_known;
  auto raw_line = [&](std::uint32_t global) {
    return global < nl ? line_at(left_text, left_lines, global)
                       : line_at(right_text, right_lines, global - nl);
  };
  auto key_of = [&](std::uint32_t global, std::string& scratch) {
    std::string_view line = raw_line(global);
    return ignore_whitespace ? whitespace_insensitive_key(
                                   line, scratch, global < nl ? left_encoding : right_encoding)
                             : line;
  };
  auto known_key = [&](std::uint32_t global) { return key_of(global, scratch_known); };

  // The slot a line a little further on will probe is fetched early, so the
  // table's cache misses overlap.
  constexpr std::size_t kAhead = 16;
  auto intern_side = [&](std::size_t count, std::uint32_t base, std::uint32_t* ids) {
    for (std::size_t k = 0; k < count; ++k) {
      if (k + kAhead < count) table.prefetch(ids[k + kAhead]);
      const auto global = static_cast<std::uint32_t>(base + k);
      ids[k] = table.intern(ids[k], key_of(global, scratch_line), global, known_key);
      if ((k & 0xFFFF) == 0 && cancel.requested()) return false;
    }
    return true;
  };
  if (!intern_side(nl, 0, out.left.data())) return out;
  const std::uint32_t left_distinct = table.size();
  if (!intern_side(nr, static_cast<std::uint32_t>(nl), out.right.data())) return out;
  out.distinct = table.size();
  for (std::size_t k = 0; k < nr && !out.any_shared; ++k) {
    out.any_shared = out.right[k] < left_distinct;
  }
  return out;
}

}  // namespace kelvorin::engine
