// The page's commands over the files it may save back to: read one again,
// ask whether it changed on disk, save to it, save under a new name, let it
// go. Every one names the file by the identifier it was handed with it.

#include <atomic>
#include <memory>

#include "chosen_files.hpp"
#include "command_table.hpp"
#include "git_paths.hpp"

namespace kelvorin::engine {
namespace {

// The largest file a side of the page's text diff reads, as the intake's limit.
constexpr std::uint64_t kMaxReadBytes = 200ull << 20;

struct FileArgs {
  std::string fileId;
};

struct SaveArgs {
  std::string fileId;
  std::string text;
  std::optional<bool> overwrite;
  std::optional<TextEncoding> encoding;
};

struct SaveAsArgs {
  std::string suggestedName;
  std::string text;
  std::optional<std::string> fileId;
  std::optional<TextEncoding> encoding;
};

const std::vector<std::pair<std::string, TextEncoding>> kEncodings = {
    {"utf-8", TextEncoding::kUtf8},       {"utf-16le", TextEncoding::kUtf16Le},
    {"utf-16be", TextEncoding::kUtf16Be}, {"shift_jis", TextEncoding::kShiftJis},
    {"euc-jp", TextEncoding::kEucJp},
};

}  // namespace

void register_chosen_file_commands(CommandTable& table) {
  table.add(command<FileArgs>("native_read_chosen_file", {arg("fileId", &FileArgs::fileId)},
                              [](CommandContext& ctx, FileArgs& a) -> Result<Json> {
                                auto bytes = read_chosen_file(ctx.state, a.fileId, kMaxReadBytes);
                                if (!bytes) return error(bytes.error());
                                return Json{{"data", base64_encode(*bytes)}};
                              }));

  table.add(command<FileArgs>(
      "native_chosen_file_status", {arg("fileId", &FileArgs::fileId)},
      [](CommandContext& ctx, FileArgs& a) { return chosen_file_status(ctx.state, a.fileId); }));

  table.add(
      command<SaveArgs>("native_save_chosen_file",
                        {arg("fileId", &SaveArgs::fileId), arg("text", &SaveArgs::text),
                         arg("overwrite", &SaveArgs::overwrite),
                         enum_arg("encoding", &SaveArgs::encoding, kEncodings)},
                        [](CommandContext& ctx, SaveArgs& a) {
                          return save_chosen_file(
                              ctx.state, a.fileId,
                              SaveBack{std::move(a.text), a.overwrite.value_or(false), a.encoding});
                        }));

  // One save chooser of this kind at a time, as with the other choosers.
  auto dialog_open = std::make_shared<std::atomic<bool>>(false);
  table.add(deferred_command<SaveAsArgs>(
      "native_save_chosen_file_as",
      {arg("suggestedName", &SaveAsArgs::suggestedName), arg("text", &SaveAsArgs::text),
       arg("fileId", &SaveAsArgs::fileId), enum_arg("encoding", &SaveAsArgs::encoding, kEncodings)},
      [dialog_open](CommandContext& ctx, SaveAsArgs& a, Reply reply) {
        if (dialog_open->exchange(true)) {
          return reply(error("保存するダイアログがすでに開いています。先に閉じてください"));
        }
        NativeEngineState& state = ctx.state;
        try {
          ctx.dialogs.request_save_path(
              "名前を付けて保存", a.suggestedName,
              [&state, dialog_open, reply, like = a.fileId,
               save = SaveBack{std::move(a.text), true, a.encoding}](PickedFile chosen) {
                dialog_open->store(false);
                if (!chosen) {
                  return reply(error("保存先のパスを取得できませんでした: " + chosen.error()));
                }
                if (!*chosen) return reply(Json(nullptr));
                reply(save_chosen_file_as(state, **chosen, like, save));
              });
        } catch (...) {
          dialog_open->store(false);
          throw;
        }
      }));

  table.add(command<FileArgs>("native_release_chosen_file", {arg("fileId", &FileArgs::fileId)},
                              [](CommandContext& ctx, FileArgs& a) -> Result<Json> {
                                release_chosen_file(ctx.state, a.fileId);
                                return Json(nullptr);
                              }));
}

}  // namespace kelvorin::engine
