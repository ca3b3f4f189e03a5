// The repository folder chooser through its command, with a scripted dialog.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_table.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

// Calls git_pick_repository through a full command table against a scripted folder chooser and
// checks the JSON that comes back. The commands are registered first, then a CommandContext joins
// the state, the dialogs and the event sink. The chooser returns whatever its answer holds at the
// time of the call, so one context serves several cases in turn. A path comes back as a string, a
// cancel as null and an error as a failed result.
class FolderDialogs final : public FileDialogs {
 public:
  // Failure sits in the outer Result and a cancel in the inner optional, so this default is a
  // successful cancel.
  Result<std::optional<std::string>> answer = std::optional<std::string>();
  std::vector<std::string> titles;
  PickedFile pick_file(const OpenFileRequest&) override { return std::optional<std::string>(); }
  PickedFile pick_folder(const std::string& title) override {
    titles.push_back(title);
    return answer;
  }
};

TEST(RepositoryDialog, AnswersThePathNullOrTheReason) {
  CommandTable table;
  register_all_commands(table);
  NativeEngineState state;
  FolderDialogs dialogs;
  NoEvents events;
  CommandContext context{state, dialogs, events};

  dialogs.answer = std::optional<std::string>("/home/user/project");
  auto chosen = table.call("git_pick_repository", Json::object(), context);
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ(*chosen, Json("/home/user/project"));
  // Comparing the whole vector also proves that one call opens the chooser exactly once.
  EXPECT_EQ(dialogs.titles, std::vector<std::string>{"git リポジトリを選択"});

  // A folder name that is not UTF-8 goes out in the lossless wire form.
  dialogs.answer = std::optional<std::string>("/home/user/\xB1");
  // 0xB1 cannot start a UTF-8 sequence, and the entire path is then encoded, not the bad byte
  // alone: 12 bytes become 16 characters without padding.
  auto bytes = table.call("git_pick_repository", Json::object(), context);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(*bytes, Json("base64:L2hvbWUvdXNlci+x"));
  dialogs.answer = std::optional<std::string>("/home/user/\xB1/.git/");
  EXPECT_EQ(*table.call("git_pick_repository", Json::object(), context),
            Json("base64:L2hvbWUvdXNlci+x"));

  // The chooser's completion may add the repository's own ".git/".
  for (const char* picked : {"/home/user/project/.git/", "/home/user/project/.git"}) {
    dialogs.answer = std::optional<std::string>(picked);
    auto completed = table.call("git_pick_repository", Json::object(), context);
    ASSERT_TRUE(completed) << completed.error();
    EXPECT_EQ(*completed, Json("/home/user/project")) << picked;
  }
  // Only a whole last component named .git is dropped, so a name that merely ends in .git stays
  // intact.
  dialogs.answer = std::optional<std::string>("/home/user/my.git");
  EXPECT_EQ(*table.call("git_pick_repository", Json::object(), context), Json("/home/user/my.git"));

  dialogs.answer = std::optional<std::string>();
  auto cancelled = table.call("git_pick_repository", Json::object(), context);
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->is_null());

  dialogs.answer = error("sftp://host/repo はローカルファイルではありません");
  auto remote = table.call("git_pick_repository", Json::object(), context);
  ASSERT_FALSE(remote);
  // The chooser's own reason follows the command's prefix unchanged.
  EXPECT_EQ(remote.error(),
            "選択したフォルダのパスを取得できませんでした: sftp://host/repo "
            "はローカルファイルではありません");
}

TEST(RepositoryDialog, AHostWithoutAFolderChooserAnswersAsCancelled) {
  CommandTable table;
  register_all_commands(table);
  NativeEngineState state;
  NoDialogs dialogs;
  NoEvents events;
  CommandContext context{state, dialogs, events};
  auto answer = table.call("git_pick_repository", Json::object(), context);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->is_null());
}

}  // namespace
}  // namespace kelvorin::engine
