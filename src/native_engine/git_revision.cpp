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

namespace {

// The full name of the object `revision` peels to as `type`, or "" when it
// names none. "^{commit}" / "^{tree}" peel tags and refuse whatever is not
// of that type in the end; --end-of-options keeps the argument a revision
// whatever it looks like.
Result<std::string> peeled(GitQuery& git, std::string_view revision, const char* type) {
  auto answer = git.ask({"rev-parse", "--verify", "--quiet", "--end-of-options",
                         std::string(revision) + "^{" + type + "}"});
  if (!answer) return error(answer.error());
  std::string id = answer->value_or("");
  if (!id.empty() && id.back() == '\n') id.pop_back();
  return is_object_id(id) ? id : std::string();
}

}  // namespace

Result<std::string> resolve_commit(GitQuery& git, std::string_view revision) {
  if (Status valid = validate_revision(revision); !valid) return error(valid.error());
  auto id = peeled(git, revision, "commit");
  if (!id) return error(id.error());
  if (id->empty()) return error(kNotACommitPrefix + std::string(revision));
  return *id;
}

Result<std::string> resolve_tree_ish(GitQuery& git, std::string_view revision) {
  if (Status valid = validate_revision(revision); !valid) return error(valid.error());
  auto commit = peeled(git, revision, "commit");
  if (!commit) return error(commit.error());
  if (!commit->empty()) return *commit;
  // Not a commit: a tree is taken as it is. A blob or an unknown name peels
  // to no tree and is refused, so the diff never sees it.
  auto tree = peeled(git, revision, "tree");
  if (!tree) return error(tree.error());
  if (tree->empty()) return error(kNotATreeishPrefix + std::string(revision));
  return *tree;
}

}  // namespace kelvorin::engine
