// Saving a page-made text where a scripted save dialog says.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_table.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;

// Runs native_save_text through the command table with a scripted save dialog, then looks at the
// disk. The fixture registers the commands and makes a temporary folder, and its save helper sends
// a name and a text to the command. Tests set the dialog's answer before saving, then check the
// JSON result and the file or folder it should have affected. A cancel must leave the folder
// empty, and a failure must say where and why.
class SaveDialogs final : public FileDialogs {
 public:
  PickedFile answer = std::optional<std::string>();
  std::vector<std::pair<std::string, std::string>> asked;
  PickedFile pick_save_path(const std::string& title, const std::string& suggested) override {
    asked.emplace_back(title, suggested);
    return answer;
  }
};

std::string read_all(const fs::path& path) {
  // Binary mode rules out any translation of line endings, which matters because CRLF bytes are
  // compared.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class SaveText : public ::testing::Test {
 protected:
  void SetUp() override {
    register_all_commands(table);
    // The process id and the test name keep runs that happen at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() /
          ("kv-save-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  Result<Json> save(const std::string& name, const std::string& text) {
    CommandContext context{state, dialogs, events};
    return table.call("native_save_text", Json{{"suggestedName", name}, {"text", text}}, context);
  }
  CommandTable table;
  NativeEngineState state;
  SaveDialogs dialogs;
  NoEvents events;
  fs::path dir;
};

TEST_F(SaveText, WritesTheBytesAndAnswersThePathOnlyAfterward) {
  const auto target = (dir / "merged.txt").string();
  dialogs.answer = std::optional<std::string>(target);
  // CRLF endings, non-ASCII text and a last line without a newline would each reveal a writer that
  // tidies its input.
  const std::string text = "a\r\n<<<<<<< 左\r\nX\r\n>>>>>>> 右\r\nlast";
  auto saved = save("merged_result.txt", text);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, Json({{"path", target}}));
  EXPECT_EQ(read_all(target), text);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].first, "名前を付けて保存");
  // The suggested name only reaches the dialog; the file is written under the name the dialog
  // answers, merged.txt.
  EXPECT_EQ(dialogs.asked[0].second, "merged_result.txt");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(SaveText, ReplacesAnExistingFileKeepingItsPermissions) {
  const auto target = dir / "report.html";
  { std::ofstream(target) << "old contents that are longer"; }
  ::chmod(target.c_str(), 0600);
  dialogs.answer = std::optional<std::string>(target.string());
  // The old contents are longer than the new, so a write that did not cut the file would leave a
  // tail behind.
  ASSERT_TRUE(save("report.html", "new"));
  EXPECT_EQ(read_all(target), "new");
  // Under the usual umask a newly created file would be readable by others, so 0600 shows that the
  // old mode was carried over.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SaveText, ACancelAnswersNullAndWritesNothing) {
  dialogs.answer = std::optional<std::string>();
  auto cancelled = save("x.txt", "text");
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->is_null());
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SaveText, AFailureSaysWhereAndWhy) {
  // The parent folder does not exist, and the save must fail and not create it.
  const auto target = (dir / "missing-folder" / "x.txt").string();
  dialogs.answer = std::optional<std::string>(target);
  auto failed = save("x.txt", "text");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find(target + " に保存できませんでした。"), std::string::npos)
      << failed.error();
  EXPECT_NE(failed.error().find("保存先に書き込めません"), std::string::npos) << failed.error();

  dialogs.answer = error("sftp://host/x.txt はローカルファイルではありません");
  auto remote = save("x.txt", "text");
  ASSERT_FALSE(remote);
  // A dialog that fails has its own prefix, distinct from that of a failed write.
  EXPECT_EQ(
      remote.error(),
      "保存先のパスを取得できませんでした: sftp://host/x.txt はローカルファイルではありません");
}

TEST_F(SaveText, AHostWithoutASaveChooserAnswersAsCancelled) {
  NoDialogs none;
  // The save helper is tied to the scripted dialogs, so this test builds its own context.
  CommandContext context{state, none, events};
  auto answer =
      table.call("native_save_text", Json{{"suggestedName", "a"}, {"text", "b"}}, context);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->is_null());
}

}  // namespace
}  // namespace kelvorin::engine
