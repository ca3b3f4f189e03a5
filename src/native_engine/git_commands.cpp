/*
 * Registers three git commands and converts between their JSON and the engine's own types. For
 * each call the argument check fills an args struct, the handler turns the path from its wire
 * form, runs the git function with a newly obtained environment, and returns either JSON or that
 * function's error. Each command is also given a declared result kind, which has to match the JSON
 * its handler builds.
 */
#include "git_commands.hpp"

#include <utility>

#include "git_paths.hpp"

namespace kelvorin::engine {
namespace {

// Returns false for a missing key and for a value that is not a string, so callers cannot tell the
// two apart; out is then left untouched.
bool read_string(const Json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// An absent value becomes an explicit null, so the key is present in the object either way.
Json optional_string(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

struct OpenArgs {
  std::string path;
};

struct LogArgs {
  std::string path;
  // When absent, it is handed on as it is, and list_commits decides what that means.
  std::optional<std::uint64_t> limit;
};

struct DiffArgs {
  std::string path;
  DiffTarget target;
};

}  // namespace

// An empty result means the target is refused: not an object, an unknown kind, or a missing field
// that its kind needs. Extra keys are ignored, so "sha" beside "staged" has no effect.
std::optional<DiffTarget> diff_target_from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::string kind;
  if (!read_string(value, "kind", kind)) return std::nullopt;
  DiffTarget target;
  if (kind == "unstaged") {
    target.kind = DiffKind::kUnstaged;
  } else if (kind == "staged") {
    target.kind = DiffKind::kStaged;
  } else if (kind == "working") {
    target.kind = DiffKind::kWorking;
  } else if (kind == "untracked") {
    target.kind = DiffKind::kUntracked;
  } else if (kind == "commit") {
    target.kind = DiffKind::kCommit;
    if (!read_string(value, "sha", target.sha)) return std::nullopt;
  } else if (kind == "range") {
    target.kind = DiffKind::kRange;
    // Both ends are required; a range with only "from" is refused rather than completed with a
    // default.
    if (!read_string(value, "from", target.from) || !read_string(value, "to", target.to)) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  return target;
}

Json repository_json(const RepositoryInfo& info) {
  Json out = Json::object();
  out["path"] = path_to_wire(info.path);
  out["displayPath"] = path_for_display(info.path);
  out["branch"] = optional_string(info.branch);
  out["head"] = optional_string(info.head);
  return out;
}

Json log_json(const std::vector<LogEntry>& entries) {
  // Starting from an array makes an empty log come out as [] and not null, in line with the kArray
  // declared for git_log.
  Json out = Json::array();
  for (const auto& e : entries) {
    Json entry = Json::object();
    entry["sha"] = e.sha;
    entry["short_sha"] = e.short_sha;
    entry["subject"] = e.subject;
    entry["author"] = e.author;
    entry["date"] = e.date;
    out.push_back(std::move(entry));
  }
  return out;
}

void register_git_commands(CommandTable& table, GitEnvironmentSource environment) {
  table.add(command<OpenArgs>(
      "git_open_repository", {arg("path", &OpenArgs::path)},
      [environment](CommandContext&, OpenArgs& args) -> Result<Json> {
        auto path = path_from_wire(args.path);
        if (!path) return error("フォルダが見つかりません");
        auto info = open_repository(environment(), *path);
        if (!info) return error(info.error());
        return repository_json(*info);
      },
      CommandClass::kProcess));
  table.returns("git_open_repository", ResultKind::kObject);

  table.add(command<LogArgs>(
      "git_log", {arg("path", &LogArgs::path), arg("limit", &LogArgs::limit)},
      [environment](CommandContext&, LogArgs& args) -> Result<Json> {
        auto path = path_from_wire(args.path);
        if (!path) return error("フォルダが見つかりません");
        auto entries = list_commits(environment(), *path, args.limit);
        if (!entries) return error(entries.error());
        return log_json(*entries);
      },
      CommandClass::kProcess));
  table.returns("git_log", ResultKind::kArray);

  // The target is read once, by the argument check itself.
  table.add(command<DiffArgs>(
      "git_diff",
      {arg("path", &DiffArgs::path),
       object_arg("target", &DiffArgs::target, diff_target_from_json)},
      [environment](CommandContext&, DiffArgs& args) -> Result<Json> {
        auto path = path_from_wire(args.path);
        if (!path) return error("フォルダが見つかりません");
        auto patch = diff(environment(), *path, args.target);
        if (!patch) return error(patch.error());
        // The patch is moved into the JSON string, which avoids copying a large diff.
        return Json(std::move(*patch));
      },
      CommandClass::kProcess));
  table.returns("git_diff", ResultKind::kString);
}

void register_git_commands(CommandTable& table) {
  // The default source builds the environment anew on each call instead of keeping one from
  // registration.
  register_git_commands(table, [] { return GitEnvironment::of_this_process(); });
}

}  // namespace kelvorin::engine
