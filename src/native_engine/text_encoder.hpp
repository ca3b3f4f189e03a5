#pragma once
// Turns the page's text (UTF-8) back into a file's own encoding for saving it
// where it came from. Line endings are the text's own: nothing is added,
// dropped or converted. A character the encoding cannot hold stops the encode
// with a message naming its line and the character, so nothing is written
// with a stand-in in its place.
//
// Shift_JIS and EUC-JP have characters with more than one byte form (the
// vendor rows of the Windows code pages repeat some kanji), so re-encoding
// can change bytes the user never touched. A line that reads exactly as a
// line of the file as it was read therefore keeps that line's bytes.

#include <string>
#include <string_view>

#include "result.hpp"
#include "text_encoding.hpp"

namespace kelvorin::engine {

struct EncodeTarget {
  TextEncoding encoding = TextEncoding::kUtf8;
  // UTF-8 only: write EF BB BF first. UTF-16 always starts with its mark,
  // which is how it is recognised when read again.
  bool utf8_bom = false;
};

// `original` is the file's bytes as read (byte-order mark included), used only
// to keep the bytes of unchanged lines in the Japanese encodings; it may be
// empty. `name` is the file's shown name for the messages; `remedy` is what
// the message for a character the encoding cannot hold tells the user to do.
inline constexpr const char* kSaveAsUtf8Remedy =
    "文字を直すか、名前を付けて保存で UTF-8 を選んでください";
Result<std::string> encode_text(std::string_view utf8, EncodeTarget target,
                                std::string_view original, const std::string& name,
                                const std::string& remedy = kSaveAsUtf8Remedy);

}  // namespace kelvorin::engine
