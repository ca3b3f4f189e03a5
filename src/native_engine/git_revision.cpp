#include "git_revision.hpp"

#include <string>

#include "git_text.hpp"

namespace kelvorin::engine {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A full object name: 40 hexadecimal digits, or 64 in a SHA-256 repository.
bool is_object_id(std::string_view id) {
  if (id.size() != 40 && id.size() != 64) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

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

Result<std::string> resolve_commit(GitQuery& git, std::string_view revision) {
  if (Status valid = validate_revision(revision); !valid) return error(valid.error());
  // "^{commit}" peels tags and refuses whatever is not a commit in the end;
  // --end-of-options keeps the argument a revision whatever it looks like.
  auto answer = git.ask({"rev-parse", "--verify", "--quiet", "--end-of-options",
                         std::string(revision) + "^{commit}"});
  if (!answer) return error(answer.error());
  std::string id = answer->value_or("");
  if (!id.empty() && id.back() == '\n') id.pop_back();
  if (!is_object_id(id)) return error(kNotACommitPrefix + std::string(revision));
  return id;
}

}  // namespace kelvorin::engine
