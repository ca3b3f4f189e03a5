#include "git_revision.hpp"

#include <string>

#include "git_text.hpp"

namespace kelvorin::engine {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

Status validate_revision(std::string_view revision) {
  if (revision.empty()) return error("リビジョンが空です");
  if (revision.size() > kMaxRevisionBytes) return error("リビジョン名が長すぎます");
  if (revision.front() == '-') {
    return error("リビジョンとして扱えません: " + std::string(revision));
  }
  // Text that is not well-formed UTF-8 cannot be shown or checked, so it is
  // refused like a hidden character.
  bool clean = for_each_code_point(
      revision, [](char32_t c) { return !is_control(c) && !is_unicode_white_space(c); });
  if (!clean) {
    return error("リビジョンに使えない文字が含まれています: " + decode_utf8_lossy(revision));
  }
  return ok_status();
}

}  // namespace kelvorin::engine
