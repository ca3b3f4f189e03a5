// Choosing a repository folder for the git changes view. The page cannot learn
// a folder's path from its own folder picker, so the native chooser answers
// with the path, which the git commands then validate like any other.

#include "command_table.hpp"

namespace kelvorin::engine {

inline constexpr const char* kRepositoryDialogTitle = "git リポジトリを選択";

void register_repository_dialog_commands(CommandTable& table) {
  table.add({"git_pick_repository", {}, [](CommandContext& ctx, const Args&) -> Result<Json> {
               auto chosen = ctx.dialogs.pick_folder(kRepositoryDialogTitle);
               if (!chosen) {
                 return error("選択したフォルダのパスを取得できませんでした: " + chosen.error());
               }
               if (!*chosen) return Json(nullptr);
               return Json(**chosen);
             }});
}

}  // namespace kelvorin::engine
