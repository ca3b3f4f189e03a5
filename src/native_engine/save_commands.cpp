// Saving a file the page made (a merge result, a report, a patch) where the
// user chooses. The page learns what happened: the path once the bytes are on
// disk, null when the user cancelled, or why it failed. A download handed to
// the web engine could tell it none of that.

#include <atomic>
#include <memory>

#include "atomic_file.hpp"
#include "command_table.hpp"

namespace kelvorin::engine {
namespace {

inline constexpr const char* kSaveDialogTitle = "名前を付けて保存";

struct SaveArgs {
  std::string suggestedName;
  std::string text;
};

// What the user is told for each step of the write that failed.
std::string save_failure(const AtomicFailure& f) {
  switch (f.step) {
    case AtomicStep::kOpenFolder:
    case AtomicStep::kCreate:
      return "保存先に書き込めません: " + f.os_message();
    case AtomicStep::kSetMode:
      return "保存するファイルの権限を設定できませんでした: " + f.os_message();
    case AtomicStep::kSync:
      return "ファイルをディスクに書き込めませんでした: " + f.os_message();
    case AtomicStep::kRename:
      return "ファイルを保存できませんでした: " + f.os_message();
    case AtomicStep::kReadSource:
    case AtomicStep::kWrite:
    case AtomicStep::kSetTime:
      break;
  }
  return "ファイルを書き込めませんでした: " + f.os_message();
}

Result<Json> saved_to(const PickedFile& chosen, const std::string& text) {
  if (!chosen) return error("保存先のパスを取得できませんでした: " + chosen.error());
  if (!*chosen) return Json(nullptr);
  const std::string& path = **chosen;
  // Written beside the target and renamed over it, so that a failure half
  // way leaves an existing file as it was.
  if (auto failed = write_file_atomically(path, text)) {
    return error(path + " に保存できませんでした。" + save_failure(*failed));
  }
  return Json(Json::object({{"path", path}}));
}

}  // namespace

void register_save_commands(CommandTable& table) {
  // One save chooser at a time, as with the other choosers.
  auto dialog_open = std::make_shared<std::atomic<bool>>(false);
  table.add(deferred_command<SaveArgs>(
      "native_save_text",
      {arg("suggestedName", &SaveArgs::suggestedName), arg("text", &SaveArgs::text)},
      [dialog_open](CommandContext& ctx, SaveArgs& args, Reply reply) {
        if (dialog_open->exchange(true)) {
          return reply(error("保存するダイアログがすでに開いています。先に閉じてください"));
        }
        try {
          ctx.dialogs.request_save_path(
              kSaveDialogTitle, args.suggestedName,
              [dialog_open, reply, text = std::move(args.text)](PickedFile chosen) {
                dialog_open->store(false);
                reply(saved_to(chosen, text));
              });
        } catch (...) {
          dialog_open->store(false);
          throw;
        }
      }));
  table.returns("native_save_text", ResultKind::kObjectOrNull);
}

}  // namespace kelvorin::engine
