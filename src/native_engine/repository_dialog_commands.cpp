// Choosing a repository folder for the git changes view. The page cannot learn
// a folder's path from its own folder picker, so the native chooser answers
// with the path, which the git commands then validate like any other.

#include <atomic>
#include <memory>
#include <string>

#include "command_table.hpp"
#include "git_paths.hpp"

namespace kelvorin::engine {
namespace {

inline constexpr const char* kRepositoryDialogTitle = "git リポジトリを選択";

// The chooser's completion turns a typed "repo/" into "repo/.git/"; the
// repository is the folder that holds it.
std::string repository_folder_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || path.compare(slash + 1, std::string::npos, ".git") != 0) {
    return path;
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

Result<Json> chosen_repository(const PickedFile& chosen) {
  if (!chosen) return error("選択したフォルダのパスを取得できませんでした: " + chosen.error());
  if (!*chosen) return Json(nullptr);
  // The path goes out in its wire form, so a folder whose name is not UTF-8
  // comes back to the git commands as the same bytes.
  return Json(path_to_wire(repository_folder_of(**chosen)));
}

}  // namespace

void register_repository_dialog_commands(CommandTable& table) {
  // As with files: one chooser at a time, and the command waits for it
  // without holding a worker.
  auto dialog_open = std::make_shared<std::atomic<bool>>(false);
  table.add(deferred_command<NoArgs>(
      "git_pick_repository", {}, [dialog_open](CommandContext& ctx, NoArgs&, Reply reply) {
        if (dialog_open->exchange(true)) {
          return reply(
              error("フォルダを選択するダイアログがすでに開いています。先に閉じてください"));
        }
        try {
          ctx.dialogs.request_folder(kRepositoryDialogTitle,
                                     [dialog_open, reply](PickedFile chosen) {
                                       dialog_open->store(false);
                                       reply(chosen_repository(chosen));
                                     });
        } catch (...) {
          dialog_open->store(false);
          throw;
        }
      }));
  table.returns("git_pick_repository", ResultKind::kStringOrNull);
}

}  // namespace kelvorin::engine
