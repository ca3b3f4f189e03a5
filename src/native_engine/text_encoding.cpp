#include "text_encoding.hpp"

#include <iconv.h>

#include <bitset>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace kelvorin::engine {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";
constexpr char kHex[] = "0123456789ABCDEF";

// When `possible` is false, `multi_byte` covers only the characters before the failure, so
// detect_encoding compares the counts only when both candidates are possible.
struct Plausibility {
  bool possible = true;
  std::size_t multi_byte = 0;
};

// An index past the end is out of range, so a lead byte cut off at the end of the data makes its
// character impossible.
bool in_range(std::string_view b, std::size_t i, unsigned lo, unsigned hi) {
  if (i >= b.size()) return false;
  const auto c = static_cast<unsigned char>(b[i]);
  return c >= lo && c <= hi;
}

// Bytes of the Shift_JIS character starting at b[i], or 0 when none can.
std::size_t shift_jis_length(std::string_view b, std::size_t i) {
  const auto c = static_cast<unsigned char>(b[i]);
  if (c <= 0x7F || (c >= 0xA1 && c <= 0xDF)) return 1;
  if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
    // Trail bytes skip 0x7F: 83 41 is a two-byte character, 83 7F is none.
    return in_range(b, i + 1, 0x40, 0x7E) || in_range(b, i + 1, 0x80, 0xFC) ? 2 : 0;
  }
  return 0;
}

// The same for EUC-JP: half-width kana after 0x8E, JIS X 0212 after 0x8F.
std::size_t euc_jp_length(std::string_view b, std::size_t i) {
  const auto c = static_cast<unsigned char>(b[i]);
  if (c <= 0x7F) return 1;
  if (c == 0x8E) return in_range(b, i + 1, 0xA1, 0xDF) ? 2 : 0;
  if (c == 0x8F) return in_range(b, i + 1, 0xA1, 0xFE) && in_range(b, i + 2, 0xA1, 0xFE) ? 3 : 0;
  if (c >= 0xA1 && c <= 0xFE) return in_range(b, i + 1, 0xA1, 0xFE) ? 2 : 0;
  return 0;
}

// Whether the sniff window reads as a run of the encoding's characters (one
// starting inside it is checked in full), and how many of them are multi-byte.
Plausibility plausibility(std::string_view b,
                          std::size_t (*length)(std::string_view, std::size_t)) {
  // Only `end` is limited to the window; `length` still sees all of `b`, so a character that
  // straddles the limit finds its trail bytes and `i` may finish past `end`.
  const std::size_t end = b.size() < kSniffWindowBytes ? b.size() : kSniffWindowBytes;
  Plausibility out;
  std::size_t i = 0;
  while (i < end) {
    const std::size_t n = length(b, i);
    if (n == 0) return {false, out.multi_byte};
    if (n > 1) ++out.multi_byte;
    i += n;
  }
  return out;
}

// Position of the first ill-formed UTF-8 sequence, or n.
std::size_t first_ill_formed(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    // Skips eight ASCII bytes at once: the mask keeps the top bit of each byte, so the test does
    // not depend on byte order. The memcpy allows a load from an unaligned address.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t subpart = 0;
    const std::size_t len = utf8_sequence_length(p + i, n - i, &subpart);
    // Returns the start of the broken sequence, not the byte that broke it; decode_utf8 relies on
    // this to measure the ill-formed part from there.
    if (len == 0) return i;
    i += len;
  }
  return n;
}

// Writes the stand-in for the ill-formed bytes [p, p + n) and records it.
void put_invalid(const unsigned char* p, std::size_t n, InvalidBytes mode, DisplayText* out) {
  out->exact = false;
  const std::size_t begin = out->text.size();
  // One U+FFFD per call whatever `n` is, so the caller's choice of span decides how many appear;
  // escaping writes one `\xNN` for each byte instead.
  if (mode == InvalidBytes::kReplace) {
    out->text.append(kReplacement, 3);
  } else {
    for (std::size_t k = 0; k < n; ++k) {
      // High nibble first: 0x9F gives 9 and 15, written as `\x9F`. The array has no terminator,
      // hence the explicit length of 4.
      const char escaped[] = {'\\', 'x', kHex[p[k] >> 4], kHex[p[k] & 15]};
      out->text.append(escaped, 4);
    }
  }
  if (!out->invalid.empty() && out->invalid.back().end == begin) {
    out->invalid.back().end = out->text.size();
  } else {
    out->invalid.push_back({begin, out->text.size()});
  }
}

void decode_utf8(std::string_view bytes, InvalidBytes mode, DisplayText* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // first_ill_formed counts from `p + i`, so `i` is added back to get an offset into the whole
    // input; the well-formed stretch before it is copied as it is.
    const std::size_t bad = i + first_ill_formed(p + i, n - i);
    out->text.append(bytes.data() + i, bad - i);
    if (bad >= n) return;
    std::size_t subpart = 1;
    utf8_sequence_length(p + bad, n - bad, &subpart);
    put_invalid(p + bad, subpart, mode, out);
    i = bad + subpart;
  }
}

// Does not check for surrogates or values above U+10FFFF; decode_utf16 sorts those out first.
// U+3042 takes the three-byte branch and becomes E3 81 82.
void put_utf8(std::uint32_t cp, std::string& o) {
  if (cp < 0x80) {
    o.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    o.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    o.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    o.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    o.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    o.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    o.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    o.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    o.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    o.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void decode_utf16(std::string_view bytes, bool big_endian, InvalidBytes mode, DisplayText* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> std::uint32_t {
    const unsigned char* q = p + 2 * k;
    return big_endian ? (std::uint32_t{q[0]} << 8 | q[1]) : (std::uint32_t{q[1]} << 8 | q[0]);
  };
  out->text.reserve(units + units / 2);
  for (std::size_t k = 0; k < units; ++k) {
    const std::uint32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const std::uint32_t low = unit(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits above the 0x10000 offset: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = U+1F600.
        put_utf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out->text);
        ++k;
        continue;
      }
    }
    // Reached by a low half with no high one before it and by a high half with no low one after
    // it. Only this unit is replaced; the next is read afresh, so an ordinary character behind a
    // lone high half survives.
    if (u >= 0xD800 && u <= 0xDFFF) {
      put_invalid(p + 2 * k, 2, mode, out);
    } else {
      put_utf8(u, out->text);
    }
  }
  if (bytes.size() % 2 != 0) put_invalid(p + bytes.size() - 1, 1, mode, out);
}

bool utf16_exact(const unsigned char* p, std::size_t n, bool big_endian) {
  if (n % 2 != 0) return false;
  bool want_low = false;
  for (std::size_t i = 0; i < n; i += 2) {
    // The upper byte alone tells a surrogate's kind, D8..DB for high and DC..DF for low, so the
    // lower byte is never read.
    const unsigned high_byte = big_endian ? p[i] : p[i + 1];
    const bool high = high_byte >= 0xD8 && high_byte <= 0xDB;
    const bool low = high_byte >= 0xDC && high_byte <= 0xDF;
    // One comparison catches both errors: a low half that was not expected, and anything else
    // where one was.
    if (want_low != low) return false;
    want_low = high;
  }
  // A high half still waiting at the end is as ill-formed as an odd byte count.
  return !want_low;
}

// Runs the C library's converter over `bytes`; every byte it refuses is one
// ill-formed byte, and conversion goes on after it. With `out` null only the
// exactness is wanted.
bool convert(iconv_t cd, std::string_view bytes, InvalidBytes mode, DisplayText* out) {
  // Puts the converter back in its initial state, since it is reused from piece to piece.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Output passes through this fixed buffer. When it is full iconv stops with E2BIG, having moved
  // `in` past what it converted, so another pass simply goes on from there.
  char scratch[4096];
  auto* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  bool exact = true;
  while (in_left > 0) {
    char* o = scratch;
    std::size_t o_left = sizeof scratch;
    const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    if (out) out->text.append(scratch, static_cast<std::size_t>(o - scratch));
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a character cut off at the end.
    exact = false;
    if (!out) return false;
    put_invalid(reinterpret_cast<const unsigned char*>(in), 1, mode, out);
    // Steps over a single byte, not a whole pair, so the byte after a refused lead gets its own
    // chance to start a character.
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return exact;
}

// Which characters of a Japanese encoding the converter takes: every single
// byte at or above 0x80, every pair led by such a byte and, for EUC-JP,
// every 8F triple. Both converters are stateless, so a text converts
// without error exactly when it is a run of these characters, and the
// whole-file check needs the converter only once per character kind.
struct CharacterTable {
  std::bitset<128> single;        // bytes 0x80..0xFF that stand alone
  std::bitset<128 * 256> pair;    // (lead - 0x80) * 256 + trail
  std::bitset<256 * 256> triple;  // 8F, then second * 256 + third
};

// A lone lead byte makes iconv fail as incomplete, so it does not pass for a character of its own.
// The output is thrown away; only acceptance counts.
bool converts(iconv_t cd, const unsigned char* bytes, std::size_t n) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  auto* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
  std::size_t in_left = n;
  char* o = out;
  std::size_t o_left = sizeof out;
  return iconv(cd, &in, &in_left, &o, &o_left) != static_cast<std::size_t>(-1) && in_left == 0;
}

std::unique_ptr<CharacterTable> build_table(const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  // A null table makes exact() fall back to running the converter over the whole piece.
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto table = std::make_unique<CharacterTable>();
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    unsigned char piece[3] = {static_cast<unsigned char>(b), 0, 0};
    if (converts(cd, piece, 1)) {
      table->single.set(b - 0x80);
      // A byte that stands alone is not tried as a lead, so `single` and `pair` never claim the
      // same byte and table_exact has one way to read each position.
      continue;
    }
    // Tries trail bytes below 0x80 too, because Shift_JIS has them from 0x40 up.
    for (unsigned c = 0; c <= 0xFF; ++c) {
      piece[1] = static_cast<unsigned char>(c);
      if (converts(cd, piece, 2)) table->pair.set((b - 0x80) * 256 + c);
    }
  }
  // Only EUC-JP has three-byte characters; both bytes after 8F run over A1..FE, which makes 94 *
  // 94 = 8836 trials.
  if (std::strcmp(from, "EUC-JP-MS") == 0) {
    unsigned char piece[3] = {0x8F, 0, 0};
    for (unsigned c = 0xA1; c <= 0xFE; ++c) {
      for (unsigned d = 0xA1; d <= 0xFE; ++d) {
        piece[1] = static_cast<unsigned char>(c);
        piece[2] = static_cast<unsigned char>(d);
        if (converts(cd, piece, 3)) table->triple.set(c * 256 + d);
      }
    }
  }
  iconv_close(cd);
  return table;
}

// Expects one of the two Japanese encodings; any other value would get the EUC-JP table. call_once
// lets decoders on several threads share a table that is only read once built, and a build that
// returned null is not tried again.
const CharacterTable* character_table(TextEncoding encoding) {
  static std::once_flag sjis_once, euc_once;
  static std::unique_ptr<CharacterTable> sjis, euc;
  if (encoding == TextEncoding::kShiftJis) {
    std::call_once(sjis_once, [] { sjis = build_table("CP932"); });
    return sjis.get();
  }
  std::call_once(euc_once, [] { euc = build_table("EUC-JP-MS"); });
  return euc.get();
}

bool table_exact(const CharacterTable& table, const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    // `i` is at the start of a character here, so an ASCII-valued trail byte cannot be taken for
    // text: its lead has already consumed it.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned b = p[i];
    if (b < 0x80) {
      ++i;
    } else if (table.single.test(b - 0x80)) {
      // 82 A0 looks up bit (0x82 - 0x80) * 256 + 0xA0 = 672. The bounds test comes first, so a
      // lead as the last byte falls through to the failure.
      ++i;
    } else if (i + 1 < n && table.pair.test((b - 0x80) * 256 + p[i + 1])) {
      i += 2;
    } else if (b == 0x8F && i + 2 < n && table.triple.test(p[i + 1] * 256u + p[i + 2])) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::size_t utf8_sequence_length(const unsigned char* p, std::size_t avail, std::size_t* subpart) {
  const unsigned lead = p[0];
  // Success leaves `*subpart` untouched, here and at the end, so callers may use it only after a
  // 0.
  if (lead < 0x80) return 1;
  std::size_t trail = 0;
  unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead == 0xE0) {
    // A second byte below A0 would be an overlong form of a character that fits in two bytes; the
    // 0x90 limit after F0 does the same for three.
    trail = 2, lo = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    trail = 2;
  } else if (lead == 0xED) {
    trail = 2, hi = 0x9F;  // no surrogates
  } else if (lead == 0xF0) {
    trail = 3, lo = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    trail = 3;
  } else if (lead == 0xF4) {
    trail = 3, hi = 0x8F;  // nothing above U+10FFFF
  } else {
    *subpart = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= trail; ++k) {
    // Input ends inside the sequence: the bytes present form the ill-formed part, so E3 81 at the
    // end gives 2.
    if (k >= avail) {
      *subpart = k;
      return 0;
    }
    const unsigned c = p[k];
    // The narrowed range applies to the second byte only. The byte that fails is not counted in
    // `subpart`, as it may start a character itself.
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
      *subpart = k;
      return 0;
    }
  }
  return trail + 1;
}

EncodingGuess detect_encoding(std::string_view bytes) {
  // A mark settles the encoding without a look at the rest, so ill-formed text after it shows up
  // only when decoded.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {TextEncoding::kUtf8, EncodingSource::kBom, 3};
  if (bytes.substr(0, 2) == "\xFF\xFE") return {TextEncoding::kUtf16Le, EncodingSource::kBom, 2};
  if (bytes.substr(0, 2) == "\xFE\xFF") return {TextEncoding::kUtf16Be, EncodingSource::kBom, 2};
  // Empty input would pass the UTF-8 check below; returning here reports it as a fallback, not as
  // proven UTF-8.
  if (bytes.empty()) return {TextEncoding::kUtf8, EncodingSource::kFallback, 0};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (first_ill_formed(p, bytes.size()) == bytes.size()) {
    return {TextEncoding::kUtf8, EncodingSource::kValidUtf8, 0};
  }
  const Plausibility sjis = plausibility(bytes, shift_jis_length);
  const Plausibility euc = plausibility(bytes, euc_jp_length);
  if (sjis.possible && !euc.possible) return {TextEncoding::kShiftJis, EncodingSource::kHeuristic};
  if (euc.possible && !sjis.possible) return {TextEncoding::kEucJp, EncodingSource::kHeuristic};
  if (sjis.possible && euc.possible) {
    // A4 A2 fits both: one two-byte character in EUC-JP, two half-width kana in Shift_JIS, so
    // EUC-JP wins by 1 to 0. Equal counts go to Shift_JIS.
    return {euc.multi_byte > sjis.multi_byte ? TextEncoding::kEucJp : TextEncoding::kShiftJis,
            EncodingSource::kHeuristic};
  }
  return {TextEncoding::kBytes, EncodingSource::kFallback, 0};
}

const char* encoding_id(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return "utf-8";
    case TextEncoding::kUtf16Le:
      return "utf-16le";
    case TextEncoding::kUtf16Be:
      return "utf-16be";
    case TextEncoding::kShiftJis:
      return "shift_jis";
    case TextEncoding::kEucJp:
      return "euc-jp";
    case TextEncoding::kBytes:
      return "bytes";
  }
  // Reached only by a value that is no enumerator. With no default case, compilers can warn when a
  // new enumerator lacks its own.
  return "bytes";
}

const char* encoding_label(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return "UTF-8";
    case TextEncoding::kUtf16Le:
      return "UTF-16 LE";
    case TextEncoding::kUtf16Be:
      return "UTF-16 BE";
    case TextEncoding::kShiftJis:
      return "Shift_JIS";
    case TextEncoding::kEucJp:
      return "EUC-JP";
    case TextEncoding::kBytes:
      return "バイト列";
  }
  return "バイト列";
}

const char* encoding_source_id(EncodingSource source) {
  switch (source) {
    case EncodingSource::kBom:
      return "bom";
    case EncodingSource::kValidUtf8:
      return "valid-utf8";
    case EncodingSource::kHeuristic:
      return "heuristic";
    case EncodingSource::kFallback:
      return "fallback";
  }
  return "fallback";
}

DisplayDecoder::DisplayDecoder(TextEncoding encoding) : encoding_(encoding) {
  // The web engine's Shift_JIS and EUC-JP are the Windows code pages with
  // their vendor extensions; these are the C library's names for them.
  const char* from = encoding == TextEncoding::kShiftJis ? "CP932"
                     : encoding == TextEncoding::kEucJp  ? "EUC-JP-MS"
                                                         : nullptr;
  if (from) {
    iconv_t cd = iconv_open("UTF-8", from);
    // A failed open leaves `converter_` null, which decode() and exact() both take as the sign to
    // read the bytes as UTF-8.
    if (cd != reinterpret_cast<iconv_t>(-1)) converter_ = cd;
  }
}

DisplayDecoder::~DisplayDecoder() {
  if (converter_) iconv_close(static_cast<iconv_t>(converter_));
}

void DisplayDecoder::decode(std::string_view bytes, InvalidBytes mode, DisplayText* out) {
  out->text.clear();
  out->invalid.clear();
  out->exact = true;
  switch (encoding_) {
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      decode_utf16(bytes, encoding_ == TextEncoding::kUtf16Be, mode, out);
      return;
    case TextEncoding::kShiftJis:
    case TextEncoding::kEucJp:
      // Without the converter (a C library without these tables) the bytes
      // are still shown, as bytes.
      if (converter_) {
        // The returned flag can be ignored, since put_invalid has already cleared `out->exact` for
        // any refused byte.
        convert(static_cast<iconv_t>(converter_), bytes, mode, out);
        return;
      }
      decode_utf8(bytes, mode, out);
      return;
    case TextEncoding::kUtf8:
    case TextEncoding::kBytes:
      decode_utf8(bytes, mode, out);
      return;
  }
}

// Has to agree with decode(), so it picks the same reading: converter rules when there is a
// converter, UTF-8 otherwise. The table is only a faster route to the converter's answer.
bool DisplayDecoder::exact(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  switch (encoding_) {
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      return utf16_exact(p, bytes.size(), encoding_ == TextEncoding::kUtf16Be);
    case TextEncoding::kShiftJis:
    case TextEncoding::kEucJp:
      if (const CharacterTable* table = converter_ ? character_table(encoding_) : nullptr) {
        return table_exact(*table, p, bytes.size());
      }
      if (converter_) {
        // With no output the mode has no effect, and convert returns at the first refused byte.
        return convert(static_cast<iconv_t>(converter_), bytes, InvalidBytes::kReplace, nullptr);
      }
      return first_ill_formed(p, bytes.size()) == bytes.size();
    case TextEncoding::kUtf8:
    case TextEncoding::kBytes:
      return first_ill_formed(p, bytes.size()) == bytes.size();
  }
  return false;
}

DisplayText decode_for_display(std::string_view bytes, TextEncoding encoding, InvalidBytes mode) {
  // Opens a converter on each call for the Japanese encodings; for many pieces, keep one
  // DisplayDecoder instead.
  DisplayDecoder decoder(encoding);
  DisplayText out;
  decoder.decode(bytes, mode, &out);
  return out;
}

}  // namespace kelvorin::engine
