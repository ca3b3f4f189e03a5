#include "text_encoder.hpp"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace kelvorin::engine {
namespace {

// 1-based line of byte `at`, counting CRLF, LF and a lone CR as one break
// each, as the diff view numbers its rows.
std::size_t line_of(std::string_view text, std::size_t at) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
    } else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
      ++line;
    }
  }
  return line;
}

char32_t code_point_at(std::string_view text, std::size_t at, std::size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data() + at);
  if (length == 1) return p[0];
  char32_t cp = p[0] & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

std::string unencodable(const std::string& name, std::string_view text, std::size_t at,
                        TextEncoding encoding, const std::string& remedy) {
  std::size_t subpart = 0;
  const std::size_t length = utf8_sequence_length(
      reinterpret_cast<const unsigned char*>(text.data() + at), text.size() - at, &subpart);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X",
                static_cast<unsigned>(length ? code_point_at(text, at, length) : 0xFFFD));
  const std::string shown = length ? std::string(text.substr(at, length)) : "\uFFFD";
  return name + " の " + std::to_string(line_of(text, at)) + " 行目の文字「" + shown + "」（" +
         code + "）は " + encoding_label(encoding) + " で保存できません。" + remedy;
}

// The first byte that is not well-formed UTF-8, or npos.
std::size_t first_ill_formed(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t subpart = 0;
    const std::size_t n = utf8_sequence_length(
        reinterpret_cast<const unsigned char*>(text.data() + i), text.size() - i, &subpart);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

void put_unit(std::string& out, char32_t unit, bool little) {
  const char hi = static_cast<char>((unit >> 8) & 0xFF), lo = static_cast<char>(unit & 0xFF);
  if (little) {
    out.push_back(lo);
    out.push_back(hi);
  } else {
    out.push_back(hi);
    out.push_back(lo);
  }
}

std::string to_utf16(std::string_view text, bool little) {
  std::string out;
  out.reserve(text.size() * 2 + 2);
  put_unit(out, 0xFEFF, little);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t subpart = 0;
    const std::size_t n = utf8_sequence_length(
        reinterpret_cast<const unsigned char*>(text.data() + i), text.size() - i, &subpart);
    const char32_t cp = code_point_at(text, i, n);
    if (cp >= 0x10000) {
      put_unit(out, 0xD800 + ((cp - 0x10000) >> 10), little);
      put_unit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), little);
    } else {
      put_unit(out, cp, little);
    }
    i += n;
  }
  return out;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Appends the converted `in` to `out`; on failure returns false and the
  // offset in `in` of the first piece that could not be converted.
  bool convert(std::string_view in, std::string& out, std::size_t* failed_at) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char buffer[4096];
    while (src_left > 0) {
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        *failed_at = in.size() - src_left;
        return false;
      }
    }
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return true;
  }

 private:
  iconv_t cd_;
};

// Pieces of `text` that end after each LF (the last one may have none). In
// Shift_JIS and EUC-JP the byte 0x0A is never part of a longer character, so
// the file's bytes and its decoded text split into the same lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

Result<std::string> to_japanese(std::string_view text, TextEncoding encoding,
                                std::string_view original, const std::string& name,
                                const std::string& remedy) {
  // The web engine's Shift_JIS and EUC-JP are the Windows code pages with
  // their vendor rows, the C library's CP932 and EUC-JP-MS (as for showing).
  const char* charset = encoding == TextEncoding::kShiftJis ? "CP932" : "EUC-JP-MS";
  Converter encoder(charset, "UTF-8");
  Converter decoder("UTF-8", charset);
  if (!encoder.ok() || !decoder.ok()) {
    return error(std::string(encoding_label(encoding)) + " に変換できません（変換表がありません）");
  }
  std::unordered_map<std::string, std::string_view> kept;  // decoded line -> its bytes
  for (std::string_view bytes : lines_of(original)) {
    std::string decoded;
    std::size_t failed = 0;
    if (decoder.convert(bytes, decoded, &failed)) kept.emplace(std::move(decoded), bytes);
  }
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  for (std::string_view line : lines_of(text)) {
    if (auto it = kept.find(std::string(line)); it != kept.end()) {
      out.append(it->second);
    } else {
      std::size_t failed = 0;
      if (!encoder.convert(line, out, &failed)) {
        return error(unencodable(name, text, offset + failed, encoding, remedy));
      }
    }
    offset += line.size();
  }
  return out;
}

}  // namespace

Result<std::string> encode_text(std::string_view utf8, EncodeTarget target,
                                std::string_view original, const std::string& name,
                                const std::string& remedy) {
  if (first_ill_formed(utf8) != std::string_view::npos) {
    return error("保存する文章に正しくない文字が含まれています");
  }
  switch (target.encoding) {
    case TextEncoding::kUtf8: {
      std::string out = target.utf8_bom ? "\xEF\xBB\xBF" : "";
      out.append(utf8);
      return out;
    }
    case TextEncoding::kUtf16Le:
      return to_utf16(utf8, true);
    case TextEncoding::kUtf16Be:
      return to_utf16(utf8, false);
    case TextEncoding::kShiftJis:
    case TextEncoding::kEucJp:
      return to_japanese(utf8, target.encoding, original, name, remedy);
    case TextEncoding::kBytes:
      break;
  }
  return error(name + " は文字コードを判別できなかったため、元の形では保存できません。" +
               "名前を付けて保存で UTF-8 として保存してください");
}

}  // namespace kelvorin::engine
