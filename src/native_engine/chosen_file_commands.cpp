// The page's commands over the files it may save back to: read one again,
// ask whether it changed on disk, save to it, save under a new name, let it
// go. Every one names the file by the identifier it was handed with it.

#include <atomic>
#include <memory>

#include "chosen_files.hpp"
#include "command_table.hpp"
#include "folder_session.hpp"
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

struct FolderFileArgs {
  std::string sessionId;
  std::uint64_t generation = 0;
  std::uint64_t rowId = 0;
  bool left = true;
};

// The path of a file of a folder comparison's row, as the engine found it
// under the folder the user chose; the page names only the row.
Result<std::string> folder_file_path(NativeEngineState& state, const FolderFileArgs& a) {
  std::shared_ptr<FolderSession> session;
  {
    auto guard = state.lock();
    if (!guard) return error(guard.error());
    auto it = (*guard)->folder_sessions.find(a.sessionId);
    if (it == (*guard)->folder_sessions.end()) {
      return error("フォルダ比較セッションは期限切れです。もう一度比較してください");
    }
    session = it->second;
  }
  std::lock_guard lock(session->mutex);
  const auto& result = session->result;
  if (!result || session->generation != a.generation || a.rowId >= result->rows.size()) {
    return error("比較結果が更新されました。一覧から選び直してください");
  }
  const FolderRow& row = result->rows[a.rowId];
  const bool has = a.left ? row.has_left : row.has_right;
  // Only a plain file: a link is saved through only when the comparison
  // followed links, and then the walk already reported what it points to.
  if (!has || (a.left ? row.left_kind : row.right_kind) != WalkKind::kFile) {
    return error("この項目は保存先として使えるファイルではありません");
  }
  std::string folder = a.left ? session->left.path : session->right.path;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + std::string(row.path);
}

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
  table.returns("native_read_chosen_file", ResultKind::kObject);

  // A file of a folder pair opened as a file comparison: the page gets an
  // identifier to read it by and save it back to, as for a file it picked.
  table.add(command<FolderFileArgs>(
      "native_choose_folder_file",
      {arg("sessionId", &FolderFileArgs::sessionId), arg("generation", &FolderFileArgs::generation),
       arg("rowId", &FolderFileArgs::rowId),
       enum_arg("side", &FolderFileArgs::left, {{"left", true}, {"right", false}})},
      [](CommandContext& ctx, FolderFileArgs& a) -> Result<Json> {
        auto path = folder_file_path(ctx.state, a);
        if (!path) return error(path.error());
        auto id = register_chosen_file(ctx.state, *path);
        if (!id) return Json{{"fileId", nullptr}};
        // What the page reads next is checked against this read when it saves:
        // a change in between makes the save ask rather than overwrite it.
        auto read = read_chosen_file(ctx.state, *id, kMaxReadBytes);
        if (!read) {
          release_chosen_file(ctx.state, *id);
          return error(read.error());
        }
        return Json{{"fileId", *id}};
      }));
  table.returns("native_choose_folder_file", ResultKind::kObject);

  table.add(command<FileArgs>(
      "native_chosen_file_status", {arg("fileId", &FileArgs::fileId)},
      [](CommandContext& ctx, FileArgs& a) { return chosen_file_status(ctx.state, a.fileId); }));
  table.returns("native_chosen_file_status", ResultKind::kObject);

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
  table.returns("native_save_chosen_file", ResultKind::kObject);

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
  table.returns("native_save_chosen_file_as", ResultKind::kObjectOrNull);

  table.add(command<FileArgs>("native_release_chosen_file", {arg("fileId", &FileArgs::fileId)},
                              [](CommandContext& ctx, FileArgs& a) -> Result<Json> {
                                release_chosen_file(ctx.state, a.fileId);
                                return Json(nullptr);
                              }));
  table.returns("native_release_chosen_file", ResultKind::kNull);
}

}  // namespace kelvorin::engine
