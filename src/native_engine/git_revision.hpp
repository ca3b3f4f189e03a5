#pragma once
// Revisions come from the page and end up as git arguments, so they are
// checked before any git run: nothing that git could read as an option, and
// nothing invisible or control-like that could hide what is being asked for.
// Then each is resolved to the commit it names, and only that commit's full
// name reaches the diff: text that git would read as a path outside the
// repository, or as a file inside a tree, never does.

#include <string>
#include <string_view>

#include "git_runner.hpp"
#include "result.hpp"

namespace kelvorin::engine {

inline constexpr std::size_t kMaxRevisionBytes = 255;
inline constexpr char kNotACommitPrefix[] = "コミットを指すリビジョンではありません: ";

// Accepts the revision unchanged, or fails with the message for the user.
Status validate_revision(std::string_view revision);

// The full name of the commit `revision` names in the query's repository,
// after validate_revision; a revision that names no commit (a file, a tree,
// a path, an unknown name) is refused with kNotACommitPrefix and the revision.
Result<std::string> resolve_commit(GitQuery& git, std::string_view revision);

inline constexpr char kNotATreeishPrefix[] = "コミットまたはツリーを指すリビジョンではありません: ";

// For an end of a range, which git diff also takes as a tree (the empty
// tree among them): the commit `revision` names, else the tree it names
// (through tags too), by its full name. Anything else is refused with
// kNotATreeishPrefix and the revision.
Result<std::string> resolve_tree_ish(GitQuery& git, std::string_view revision);

}  // namespace kelvorin::engine
