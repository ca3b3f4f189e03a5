// Saving the page's text back to the file it came from, checked byte for
// byte with `cmp` against files that `iconv` made from the same text.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "chosen_file_memory.hpp"
#include "chosen_files.hpp"
#include "command_table.hpp"
#include "content_hash.hpp"
#include "folder_session.hpp"
#include "native_engine_state.hpp"
#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run_script;
using test::TempDir;
using test::write_file;

// What a text file is in: an iconv charset, and the bytes of a mark put first.
struct Form {
  // Names the form for a reader. The charset field, not this one, picks the encoding.
  const char* label;
  // Passed to iconv's -t as it stands. UTF-16LE and UTF-16BE make iconv write no mark of its own,
  // which is why the mark is a separate field.
  const char* charset;
  // Octal escapes spelled out as text, not raw bytes: the shell's printf takes this string as its
  // format and turns \357 into the byte 0xEF. Empty means no mark, and a percent sign here would
  // be read as a format directive.
  const char* mark;
};

// Writes `utf8` to `path` as `form` says, through iconv; the test fails when iconv does.
::testing::AssertionResult make_with_iconv(const fs::path& path, const std::string& utf8,
                                           const Form& form) {
  // The UTF-8 source lies next to the target while iconv runs, so `path` with .utf8 added must not
  // name a file the test needs.
  const fs::path source = path.string() + ".utf8";
  write_file(source, utf8);
  // printf creates or empties the target and writes the mark, then iconv appends with >>. Swapping
  // the two steps would lose the converted text, because the > redirection truncates.
  auto made =
      run_script("printf \"$3\" > \"$2\"; iconv -f UTF-8 -t \"$4\" \"$1\" >> \"$2\"",
                 {source.string(), path.string(), form.mark, form.charset}, path.parent_path(), {});
  // Removed whether or not the script succeeded, since later checks list the folder's names and
  // would count the leftover.
  fs::remove(source);
  return made;
}

::testing::AssertionResult same_bytes(const fs::path& a, const fs::path& b) {
  // cmp ends with a nonzero status at the first differing byte or when one file is shorter, and
  // that becomes the failed assertion.
  return run_script("cmp \"$1\" \"$2\"", {a.string(), b.string()}, a.parent_path(), {});
}

// Each test gets a folder and an engine state of its own, so identifiers and remembered files do
// not carry over from one test to the next.
class ChosenFile : public ::testing::Test {
 protected:
  TempDir dir{"kv-chosen"};
  NativeEngineState state;

  // Registers `path` and reads it as the page would when it opens the file.
  std::string open(const fs::path& path) {
    // Registering only hands out an identifier. The read that follows gives the engine the bytes
    // that a later save compares with the disk, so tests change the file after open() to provoke a
    // conflict.
    auto id = register_chosen_file(state, path.string());
    EXPECT_TRUE(id);
    auto read = read_chosen_file(state, *id, 1 << 20);
    EXPECT_TRUE(read) << read.error();
    return *id;
  }
  // Without `overwrite`, a file that differs from what was read gives a successful result with the
  // status "conflict", so callers must look at the status and not only at whether the result
  // holds.
  Result<Json> save(const std::string& id, const std::string& text, bool overwrite = false) {
    return save_chosen_file(state, id, SaveBack{text, overwrite, std::nullopt});
  }
};

// One case: the file is made from `before`, opened, and saved with the text `after`. Both texts
// are UTF-8 here and go through the same form.
struct RoundTrip {
  Form form;
  std::string before;
  std::string after;
};

class SaveRoundTrip : public ChosenFile, public ::testing::WithParamInterface<RoundTrip> {};

// The expected file comes from iconv and not from the engine, so a mistake in the engine's encoder
// cannot hide by appearing on both sides of the comparison.
TEST_P(SaveRoundTrip, WritesTheFilesOwnEncodingMarkAndLineEndings) {
  const RoundTrip& c = GetParam();
  const fs::path file = dir.path() / "side.txt";
  const fs::path expected = dir.path() / "expected.txt";
  ASSERT_TRUE(make_with_iconv(file, c.before, c.form));
  // Made before the save, so that the folder holds exactly these two names when it is listed
  // below.
  ASSERT_TRUE(make_with_iconv(expected, c.after, c.form));
  const std::string id = open(file);

  auto saved = save(id, c.after);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["status"], "saved");
  // The size counts encoded bytes with the mark, not characters of the text. The UTF-16 LE case
  // saves 10 characters, one of them a surrogate pair: 2 bytes of mark and 22 of text make 24.
  EXPECT_EQ((*saved)["size"], fs::file_size(expected));
  EXPECT_TRUE(same_bytes(file, expected));
  // Nothing is left beside it.
  EXPECT_EQ(test::names_in(dir.path()), (std::vector<std::string>{"expected.txt", "side.txt"}));
  // Saving again without a change on disk in between is no conflict.
  auto again = save(id, c.before);
  // This holds only if the first save renewed what the engine remembers of the file; otherwise its
  // own write would look like somebody else's change.
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*again)["status"], "saved");
}

const Form kUtf8{"UTF-8", "UTF-8", ""};
// The doubled backslashes keep the escapes as text for printf, which writes EF BB BF.
const Form kUtf8Bom{"UTF-8 with BOM", "UTF-8", "\\357\\273\\277"};
// printf turns this into FF FE, the mark U+FEFF with its low byte first.
const Form kUtf16Le{"UTF-16 LE", "UTF-16LE", "\\377\\376"};
// The same mark with its high byte first, FE FF.
const Form kUtf16Be{"UTF-16 BE", "UTF-16BE", "\\376\\377"};
const Form kShiftJis{"Shift_JIS", "SHIFT_JIS", ""};
const Form kEucJp{"EUC-JP", "EUC-JP", ""};
// The vendor rows (circled digits and the like) of the Windows code page.
const Form kWindowsShiftJis{"Shift_JIS (Windows)", "CP932", ""};

// The texts are picked for their edge cases. 𠮷 needs a surrogate pair in UTF-16, and ソ and 表 end
// in the byte 0x5C, a backslash, in Shift_JIS. The wave dash 〜 in the plain Shift_JIS row and the
// fullwidth tilde ～ in the Windows row both have to become 81 60. Other rows have lone carriage
// returns, no final line break, or an empty file, which has no bytes to tell an encoding by and is
// expected to be written as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Encodings, SaveRoundTrip,
    ::testing::Values(
        RoundTrip{kUtf8, "一行目\n二行目\n三行目\n", "一行目\n変えた行\n三行目\n"},
        RoundTrip{kUtf8Bom, "一行目\r\n二行目\r\n", "一行目\r\n二行目\r\n足した行\r\n"},
        RoundTrip{kUtf16Le, "表\r\n𠮷野家\r\n", "表\r\n𠮷野家と表\r\n"},
        RoundTrip{kUtf16Be, "表\n二\n", "二\n表\n"},
        RoundTrip{kShiftJis, "ソース\r\n表示\r\n", "ソース\r\n表示〜\r\n"},
        RoundTrip{kWindowsShiftJis, "機種依存\r\n", "機種依存①～\r\n"},
        RoundTrip{kEucJp, "日本語\n半角ｶﾅ\n", "日本語\n半角ｶﾅと全角\n"},
        RoundTrip{kUtf8, "lone\rcarriage\rreturns\r", "lone\rchanged\rreturns\r"},
        RoundTrip{kShiftJis, "最後に改行なし\n終わり", "最後に改行なし\n終わりも変更"},
        RoundTrip{kUtf8, "", "空のファイルに書いた\n"}),
    [](const ::testing::TestParamInfo<RoundTrip>& param) {
      // A test name may hold only letters, digits and underscores, so the labels with their
      // hyphens and spaces cannot serve. The ten rows run as Case0 to Case9, which means that
      // inserting a row renumbers those after it.
      return "Case" + std::to_string(param.index);
    });

TEST_F(ChosenFile, UnchangedLinesKeepTheirBytesWhereShiftJisHasTwoForms) {
  // 0xED40 is an NEC-selected duplicate of a kanji whose usual form is 0xFA5C:
  // encoding the decoded text afresh would turn the first into the second.
  const fs::path file = dir.path() / "vendor.txt";
  // The second line is あ, 82 A0. It is the one that changes, while the first must come through
  // untouched.
  write_file(file, "\xED\x40\r\n\x82\xA0\r\n");
  const std::string id = open(file);
  // U+7E8A is what ED 40 decodes to, so the first line reaches the save unchanged as text. U+3044
  // is い.
  auto saved = save(id, "\u7E8A\r\n\u3044\r\n");
  ASSERT_TRUE(saved) << saved.error();
  // Only A0 became A2. The bytes ED 40 can survive only when an unchanged line is copied from the
  // file's old bytes instead of being encoded again.
  EXPECT_EQ(read_file(file), "\xED\x40\r\n\x82\xA2\r\n");
}

// The first two lines can be encoded and the third cannot, so a save that wrote as it encoded
// would leave a partly written file. The comparison with the copy shows that nothing was written.
TEST_F(ChosenFile, ACharacterTheEncodingCannotHoldStopsTheSaveNamingLineAndCharacter) {
  const fs::path file = dir.path() / "sjis.txt";
  const fs::path copy = dir.path() / "copy.txt";
  ASSERT_TRUE(make_with_iconv(file, "一\r\n二\r\n三\r\n", kShiftJis));
  fs::copy_file(file, copy);
  const std::string id = open(file);
  auto saved = save(id, "一\r\n二\r\n三😀\r\n");
  ASSERT_FALSE(saved);
  // Lines are counted from 1 in the message, and the character is given both as itself and as its
  // code point, for characters that do not show on screen.
  EXPECT_NE(saved.error().find("3 行目の文字「😀」（U+1F600）は Shift_JIS で保存できません"),
            std::string::npos)
      << saved.error();
  EXPECT_TRUE(same_bytes(file, copy));
}

// Replacing a file by renaming another over it needs write permission on the folder only, and this
// folder is writable. The file's own mode therefore has to be respected by the save itself.
TEST_F(ChosenFile, AReadOnlyFileIsRefusedAndLeftAsItWas) {
  const fs::path file = dir.path() / "locked.txt";
  write_file(file, "keep\n");
  ::chmod(file.c_str(), 0444);
  const std::string id = open(file);
  auto saved = save(id, "changed\n");
  ASSERT_FALSE(saved);
  // The message gives the file's name without its folder, and points to saving under another name
  // as the way out.
  EXPECT_EQ(saved.error(),
            "locked.txt は書き込みが許可されていないため保存できません。"
            "名前を付けて保存で別の場所に保存してください");
  EXPECT_EQ(read_file(file), "keep\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A refused save must not leave a temporary file behind either.
  EXPECT_EQ(test::names_in(dir.path()), std::vector<std::string>{"locked.txt"});
}

// 0640 differs from the usual modes of a newly created file, 0644 and 0600, so a replacement that
// did not take over the old mode would show.
TEST_F(ChosenFile, KeepsThePermissionsOfTheFileItReplaces) {
  const fs::path file = dir.path() / "private.txt";
  write_file(file, "a\n");
  ::chmod(file.c_str(), 0640);
  const std::string id = open(file);
  ASSERT_TRUE(save(id, "b\n"));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ChosenFile, AFileChangedOnDiskSinceItWasReadIsAQuestionNotAnOverwrite) {
  const fs::path file = dir.path() / "shared.txt";
  write_file(file, "mine\n");
  // Taken before the file is opened, so that the times put back below are those the engine saw
  // when it read the file.
  struct stat before {};
  ::stat(file.c_str(), &before);
  const std::string id = open(file);
  // Someone else writes the same number of bytes and puts the time back, so
  // only the bytes tell.
  write_file(file, "them\n");
  // Access time first, then modification time, the order utimensat expects. "mine\n" and "them\n"
  // are both 5 bytes, so neither size nor modification time gives the change away.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);

  // Asking for the status does not accept the new contents: the save after it still answers with a
  // conflict.
  auto status = chosen_file_status(state, id);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (Json{{"present", true}, {"changed", true}}));
  auto saved = save(id, "edited\n");
  ASSERT_TRUE(saved) << saved.error();
  // A conflict is a result and not an error, and it comes with a reason: "changed" here, "missing"
  // when the file is gone.
  EXPECT_EQ(*saved, (Json{{"status", "conflict"}, {"reason", "changed"}}));
  EXPECT_EQ(read_file(file), "them\n");

  auto replaced = save(id, "edited\n", /*overwrite=*/true);
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ((*replaced)["status"], "saved");
  EXPECT_EQ(read_file(file), "edited\n");
  // After the forced save the engine compares with the bytes it just wrote, so the file counts as
  // unchanged again.
  auto after = chosen_file_status(state, id);
  EXPECT_EQ(*after, (Json{{"present", true}, {"changed", false}}));
}

// A missing file counts as changed too. A plain save must not quietly create it anew; only
// `overwrite` brings it back.
TEST_F(ChosenFile, AFileThatWentAwayIsAQuestionToo) {
  const fs::path file = dir.path() / "gone.txt";
  write_file(file, "x\n");
  const std::string id = open(file);
  fs::remove(file);
  EXPECT_EQ(*chosen_file_status(state, id), (Json{{"present", false}, {"changed", true}}));
  EXPECT_EQ(*save(id, "y\n"), (Json{{"status", "conflict"}, {"reason", "missing"}}));
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(save(id, "y\n", true));
  EXPECT_EQ(read_file(file), "y\n");
}

TEST_F(ChosenFile, SavesThroughALinkToTheFileItNames) {
  const fs::path file = dir.path() / "real.txt";
  const fs::path link = dir.path() / "link.txt";
  write_file(file, "a\n");
  fs::create_symlink(file, link);
  const std::string id = open(link);
  ASSERT_TRUE(save(id, "b\n"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(file), "b\n");
}

// U+FFFD in the page's text stands for bytes that cannot be recovered from it. Writing that text
// back would destroy them even on lines the user never touched, so the save is refused as a whole.
TEST_F(ChosenFile, BytesThatDecodeInNoEncodingAreNotWrittenBackOverThemselves) {
  const fs::path file = dir.path() / "binaryish.txt";
  write_file(file, "ok\n\xFF\xFE\xFD garbage \x80\n");
  const std::string id = open(file);
  auto saved = save(id, "ok\n\uFFFD garbage \uFFFD\n");
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("元の文字コードでは保存できません"), std::string::npos)
      << saved.error();
  EXPECT_EQ(read_file(file), "ok\n\xFF\xFE\xFD garbage \x80\n");
}

// Covers an identifier of the right shape that was never given out and one that was released.
// Neither may reach a file, though the released one could a moment before.
TEST_F(ChosenFile, AnIdentifierNotHandedOutSavesNothing) {
  auto saved = save("file-00000000000000000000000000000000", "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), kUnknownChosenFile);
  const fs::path file = dir.path() / "released.txt";
  write_file(file, "a\n");
  const std::string id = open(file);
  release_chosen_file(state, id);
  EXPECT_FALSE(save(id, "b\n"));
  EXPECT_EQ(read_file(file), "a\n");
}

// Answers at once with whatever the test put into `answer`, so the save-as command runs through
// without a window.
class SaveDialog final : public FileDialogs {
 public:
  // An empty optional means the user cancelled, a string is the chosen path. Cancelled is the
  // starting state.
  PickedFile answer = std::optional<std::string>();
  // Both arguments are ignored, so the suggested name has no influence on where these tests write.
  PickedFile pick_save_path(const std::string&, const std::string&) override { return answer; }
};

// Three uses of one command: without a fileId the text is saved as UTF-8, with a fileId the copy
// takes the encoding of that file, and a cancelled dialog writes nothing.
TEST_F(ChosenFile, SaveAsWritesWhereTheDialogSaysAndHandsOutTheNewFile) {
  CommandTable table;
  register_all_commands(table);
  SaveDialog dialogs;
  NoEvents events;
  CommandContext context{state, dialogs, events};

  // A pasted text: UTF-8, then saved to the same file again by its new identifier.
  const fs::path pasted = dir.path() / "pasted.txt";
  dialogs.answer = std::optional<std::string>(pasted.string());
  auto first = table.call("native_save_chosen_file_as",
                          Json{{"suggestedName", "pasted.txt"}, {"text", "貼り付け\n"}}, context);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["encoding"], "utf-8");
  EXPECT_EQ(read_file(pasted), "貼り付け\n");
  // The new file is remembered as saved, so the next save by this identifier goes through without
  // a read in between.
  const std::string id = (*first)["fileId"];
  auto again =
      table.call("native_save_chosen_file", Json{{"fileId", id}, {"text", "二度目\n"}}, context);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(read_file(pasted), "二度目\n");

  // Like a Shift_JIS file: the copy is Shift_JIS too.
  const fs::path sjis = dir.path() / "sjis.txt";
  const fs::path copy = dir.path() / "copy.txt";
  const fs::path expected = dir.path() / "expected.txt";
  ASSERT_TRUE(make_with_iconv(sjis, "元\n", kShiftJis));
  ASSERT_TRUE(make_with_iconv(expected, "写し\n", kShiftJis));
  const std::string like = open(sjis);
  dialogs.answer = std::optional<std::string>(copy.string());
  // The fileId only lends its encoding here; the text goes to the path the dialog gave.
  auto as = table.call("native_save_chosen_file_as",
                       Json{{"suggestedName", "copy.txt"}, {"text", "写し\n"}, {"fileId", like}},
                       context);
  ASSERT_TRUE(as) << as.error();
  EXPECT_EQ((*as)["encoding"], "shift_jis");
  EXPECT_TRUE(same_bytes(copy, expected));

  dialogs.answer = std::optional<std::string>();
  auto cancelled = table.call("native_save_chosen_file_as",
                              Json{{"suggestedName", "x.txt"}, {"text", "x"}}, context);
  // Cancelling is a success with null, so the page can tell it from a failed save.
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->is_null());
}

TEST_F(ChosenFile, TheCommandsReadAndSaveByIdentifierOnly) {
  CommandTable table;
  register_all_commands(table);
  NoDialogs dialogs;
  NoEvents events;
  CommandContext context{state, dialogs, events};
  const fs::path file = dir.path() / "a.txt";
  write_file(file, "abc");
  auto id = register_chosen_file(state, file.string());
  ASSERT_TRUE(id);
  auto read = table.call("native_read_chosen_file", Json{{"fileId", *id}}, context);
  ASSERT_TRUE(read) << read.error();
  // File contents travel as base64, and "YWJj" is "abc".
  EXPECT_EQ(*read, (Json{{"data", "YWJj"}}));
  auto saved = table.call("native_save_chosen_file",
                          Json{{"fileId", *id}, {"text", "x"}, {"encoding", "utf-16le"}}, context);
  ASSERT_TRUE(saved) << saved.error();
  // A named encoding replaces the file's own and brings its mark: FF FE, then 78 00 for x. The
  // length 4 is given because the last byte is a zero, at which a plain C string would end.
  EXPECT_EQ(read_file(file), std::string("\xFF\xFE\x78\x00", 4));
  EXPECT_FALSE(table.call("native_save_chosen_file",
                          Json{{"fileId", *id}, {"text", "x"}, {"encoding", "latin1"}}, context));
  // A path in place of the fileId is refused even though the file exists and was registered.
  EXPECT_FALSE(
      table.call("native_save_chosen_file", Json{{"path", file.string()}, {"text", "x"}}, context));
}

// Waits for a folder comparison's run to complete, by its status events.
class FolderRuns final : public EventSink {
 public:
  // The lock covers `done_`, which wait_for reads under the same mutex; events may come from
  // another thread than the one that waits.
  void emit(std::string_view name, const Json& payload) override {
    if (name != kFolderStatusEvent) return;
    std::lock_guard lock(mutex_);
    if (payload["phase"] == "completed") done_ = payload["generation"].get<std::uint64_t>();
    changed_.notify_all();
  }
  // The condition is tested before sleeping, so a run that completed before this call is not
  // missed. With >= a later generation satisfies the wait as well.
  void wait_for(std::uint64_t generation) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ >= generation; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Zero means no run has completed; the first run is generation 1.
  std::uint64_t done_ = 0;
};

// Follows a row from the comparison to a saved file: open both folders, start the run, wait for
// it, find the row by its path, trade the row for a fileId, then save by that identifier.
TEST_F(ChosenFile, AFolderPairsFileSavesBackByTheRowTheEngineFoundIt) {
  CommandTable table;
  register_all_commands(table);
  NoDialogs dialogs;
  FolderRuns events;
  CommandContext context{state, dialogs, events};
  const fs::path left = dir.path() / "left", right = dir.path() / "right";
  fs::create_directories(left / "sub");
  fs::create_directories(right / "sub");
  ASSERT_TRUE(make_with_iconv(left / "sub" / "a.txt", "一\r\n二\r\n", kShiftJis));
  ASSERT_TRUE(make_with_iconv(right / "sub" / "a.txt", "一\r\n三\r\n", kShiftJis));
  // A link is compared as a link here, not saved through.
  fs::create_symlink("sub/a.txt", left / "link.txt");
  fs::create_symlink("sub/a.txt", right / "link.txt");
  const fs::path expected = dir.path() / "expected.txt";
  // The expected text is the left side's, as when its second line is copied over the right one: 三
  // becomes 二.
  ASSERT_TRUE(make_with_iconv(expected, "一\r\n二\r\n", kShiftJis));

  auto l = table.call("native_open_folder", {{"path", left.string()}}, context);
  auto r = table.call("native_open_folder", {{"path", right.string()}}, context);
  ASSERT_TRUE(l && r);
  auto started = table.call(
      "native_start_folder_comparison",
      {{"leftFolderId", (*l)["folderId"]}, {"rightFolderId", (*r)["folderId"]}}, context);
  ASSERT_TRUE(started) << started.error();
  const std::string session = (*started)["sessionId"];
  // The page is asked for only after the run has completed, so that both rows looked up below are
  // in it.
  events.wait_for(1);
  auto page = table.call("native_get_folder_page",
                         {{"sessionId", session}, {"filter", "all"}, {"start", 0}}, context);
  ASSERT_TRUE(page) << page.error();
  std::map<std::string, std::uint64_t> rows;
  // Rows are looked up by relative path, so the test does not depend on their order or on the
  // values of their ids.
  for (const auto& row : (*page)["rows"]) rows[row["path"]] = row["id"];
  ASSERT_EQ(rows.count("sub/a.txt"), 1u);

  // Generation 1 is the run waited for above, and callers pass another number only to be refused.
  const auto choose = [&](std::uint64_t row, const char* side, std::uint64_t generation = 1) {
    return table.call(
        "native_choose_folder_file",
        {{"sessionId", session}, {"generation", generation}, {"rowId", row}, {"side", side}},
        context);
  };
  auto chosen = choose(rows.at("sub/a.txt"), "right");
  ASSERT_TRUE(chosen) << chosen.error();
  const std::string id = (*chosen)["fileId"];
  // Saved in the file's own encoding, to the right side's file only.
  auto saved =
      table.call("native_save_chosen_file", {{"fileId", id}, {"text", "一\r\n二\r\n"}}, context);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["status"], "saved");
  EXPECT_TRUE(same_bytes(right / "sub" / "a.txt", expected));
  EXPECT_TRUE(same_bytes(left / "sub" / "a.txt", expected));

  // A change on disk after the host read it is the save's question.
  write_file(right / "sub" / "a.txt", "someone else\n");
  auto conflict =
      table.call("native_save_chosen_file", {{"fileId", id}, {"text", "mine\n"}}, context);
  ASSERT_TRUE(conflict) << conflict.error();
  EXPECT_EQ((*conflict)["status"], "conflict");
  EXPECT_EQ(read_file(right / "sub" / "a.txt"), "someone else\n");

  // A link's row, a stale generation or a row out of range hands out nothing.
  ASSERT_EQ(rows.count("link.txt"), 1u);
  EXPECT_FALSE(choose(rows.at("link.txt"), "left"));
  EXPECT_FALSE(choose(rows.at("sub/a.txt"), "left", 2));
  EXPECT_FALSE(choose(1000, "left"));
  // The page names a row, never a path.
  EXPECT_FALSE(table.call("native_choose_folder_file",
                          {{"sessionId", session},
                           {"generation", 1},
                           {"path", (right / "sub" / "a.txt").string()},
                           {"side", "right"}},
                          context));
  // `events` and `context` are locals and go out of scope before the fixture's state is destroyed,
  // so the engine is shut down while they still exist.
  state.shut_down();
}

// Two engine states share nothing but the record file, which stands for closing the program and
// starting it again.
TEST_F(ChosenFile, AnIdentifierStillSavesAfterARestartAndTheDiskIsCheckedAgain) {
  const std::string record = (dir.path() / "chosen-files.json").string();
  const fs::path kept = dir.path() / "kept.txt";
  const fs::path changed = dir.path() / "changed.txt";
  const fs::path released = dir.path() / "released.txt";
  const fs::path expected = dir.path() / "expected.txt";
  ASSERT_TRUE(make_with_iconv(kept, "一\r\n二\r\n", kEucJp));
  ASSERT_TRUE(make_with_iconv(expected, "一\r\n直した\r\n", kEucJp));
  write_file(changed, "before\n");
  write_file(released, "before\n");
  std::string kept_id, changed_id, released_id;
  {
    NativeEngineState first;
    first.set_chosen_file_memory(std::make_shared<ChosenFileMemory>(record));
    // The pairs hold pointers, so the copies made by the loop still write each identifier into the
    // variable outside the block.
    for (auto [path, id] : {std::pair{&kept, &kept_id}, std::pair{&changed, &changed_id},
                            std::pair{&released, &released_id}}) {
      *id = *register_chosen_file(first, path->string());
      ASSERT_TRUE(read_chosen_file(first, *id, 1 << 20));
    }
    // The release has to reach the record too, or the identifier would work again in the second
    // engine.
    release_chosen_file(first, released_id);
  }
  // Edited by another program while this one was closed.
  write_file(changed, "someone else\n");

  NativeEngineState second;
  second.set_chosen_file_memory(std::make_shared<ChosenFileMemory>(record));
  // The second engine never read this file itself. The encoding and the state to compare with must
  // come from the record.
  auto saved = save_chosen_file(second, kept_id, SaveBack{"一\r\n直した\r\n", false, std::nullopt});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["status"], "saved");
  EXPECT_TRUE(same_bytes(kept, expected)) << "saved in the encoding it was read in";

  auto conflict = save_chosen_file(second, changed_id, SaveBack{"mine\n", false, std::nullopt});
  ASSERT_TRUE(conflict) << conflict.error();
  EXPECT_EQ((*conflict)["status"], "conflict");
  EXPECT_EQ(read_file(changed), "someone else\n");

  // `overwrite` settles a conflict only; it does not bring a released identifier back.
  EXPECT_FALSE(save_chosen_file(second, released_id, SaveBack{"x\n", true, std::nullopt}));
  EXPECT_EQ(read_file(released), "before\n");
  struct stat st {};
  ASSERT_EQ(::stat(record.c_str(), &st), 0);
  // Read and write for the owner, nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the record names the user's files";
}

TEST_F(ChosenFile, TheKeptRecordIsBoundedAndADamagedOneStartsEmpty) {
  const std::string record = (dir.path() / "chosen-files.json").string();
  const fs::path file = dir.path() / "a.txt";
  write_file(file, "a\n");
  std::vector<std::string> ids;
  {
    NativeEngineState first;
    first.set_chosen_file_memory(std::make_shared<ChosenFileMemory>(record));
    // The <= makes one registration more than the limit. All are for the same path, and each has
    // to get an identifier of its own, since the first must be gone below while the last is still
    // found.
    for (std::size_t i = 0; i <= kMaxRememberedChosenFiles; ++i) {
      ids.push_back(*register_chosen_file(first, file.string()));
      ASSERT_TRUE(read_chosen_file(first, ids.back(), 1 << 20));
    }
  }
  ChosenFileMemory again(record);
  EXPECT_FALSE(again.find(ids.front())) << "the oldest is forgotten past the limit";
  EXPECT_TRUE(again.find(ids.back()));
  // The second oldest is still there, so going one past the limit dropped exactly one entry.
  EXPECT_TRUE(again.find(ids[1]));

  // Damaged in two ways: the outer brace is never closed, and the path is a number where a string
  // belongs. The constructor must take this without throwing.
  write_file(record, "{\"files\": [{\"fileId\": \"file-x\", \"path\": 3}]");
  ChosenFileMemory damaged(record);
  EXPECT_FALSE(damaged.find("file-x"));
}

// Empty input returns the FNV-1a starting value itself. Hashing in pieces works by passing the
// hash so far as the second argument, so "foo" followed by "bar" gives the value of "foobar".
TEST(ContentHash, IsFnv1a64AndContinuesAcrossPieces) {
  // The published FNV-1a test vectors.
  EXPECT_EQ(content_hash(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(content_hash("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(content_hash("foobar"), 0x85944171f73967e8ull);
  EXPECT_EQ(content_hash("bar", content_hash("foo")), content_hash("foobar"));
}

}  // namespace
}  // namespace kelvorin::engine
