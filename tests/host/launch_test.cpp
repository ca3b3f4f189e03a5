// The command line's checks and the launch board: what a launch may ask,
// what the page may read of it, and the exit status each launch gets.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chosen_files.hpp"
#include "command_line.hpp"
#include "host_services.hpp"
#include "launch_board.hpp"

namespace kelvorin::host {
namespace {

namespace fs = std::filesystem;
using engine::Json;

// A temporary folder for one test, removed with all its contents when it goes out of scope, also
// when an ASSERT leaves the test early.
class Folder {
 public:
  Folder() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string that outlives
    // the call rather than a literal.
    std::string pattern = (fs::temp_directory_path() / "kelvorin-launch-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path_); }
  // Creates missing parent folders too, so writing "sub/c.txt" is also how the tests make the
  // folder "sub". Returns the absolute path.
  std::string write(const std::string& name, const std::string& text) const {
    fs::path p = fs::path(path_) / name;
    fs::create_directories(p.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the path is handed back.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Reads the raw bytes. A file that cannot be opened reads as an empty string, so compare with
// expected content that is not empty.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A decoder independent of the code under test. It expects characters of the standard alphabet and
// stops at the first padding sign.
std::string decode64(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    // Each character adds six bits, and a byte is taken off the top once eight are there. For
    // "Zg==": Z is 25 and g is 32, giving 1632 in 12 bits; 1632 >> 4 is 102, the letter f, and the
    // four bits left over are dropped.
    value = (value << 6) | static_cast<unsigned>(kAlphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xff);
    }
  }
  return out;
}

// Each case is parsed with the folder as working directory, so "a.txt" exists and "missing.txt"
// does not. Only a telling part of the message is compared, which leaves the rest of its wording
// free to change.
TEST(CommandLine, RefusesWhatItCannotOpenWithAJapaneseMessage) {
  Folder f;
  f.write("a.txt", "a\n");
  f.write("b.txt", "b\n");
  f.write("sub/c.txt", "c\n");
  struct Case {
    std::vector<std::string> args;
    std::string words;
  };
  const std::vector<Case> cases = {
      {{"sub"}, "もう一方"},
      {{"--label-right", "x", "a.txt"}, "もう一方"},
      {{"file://elsewhere/a.txt", "b.txt"}, "このコンピュータのファイルではありません"},
      {{"file:///a%zz", "b.txt"}, "アドレスを読み取れません"},
      {{"kelvorin://localhost/index.html"}, "共有リンクではありません"},
      {{"https://example.invalid/#d=abc"}, "見つかりません"},
      {{"kelvorin://localhost/index.html#d=abc", "a.txt"}, "それだけを指定"},
      {{"--wait", "kelvorin://localhost/index.html#d=abc"}, "それだけを指定"},
      {{"kelvorin://localhost/index.html#d=a b"}, "使えない文字"},
      {{"kelvorin://localhost/index.html#d=" + std::string(70000, 'a')}, "長すぎます"},
      {{"a.txt", "b.txt", "a.txt"}, "引数が多すぎます"},
      {{"a.txt", "missing.txt"}, "見つかりません: missing.txt"},
      {{"a.txt", "sub"}, "ファイルとフォルダは比較できません"},
      {{"--bogus", "a.txt", "b.txt"}, "不明なオプションです: --bogus"},
      {{"--label-left"}, "--label-left のあとに値を指定してください"},
      {{"--merge", "a.txt", "b.txt"}, "3つのファイル"},
      {{"--merge", "a.txt", "b.txt", "a.txt"}, "--output"},
      {{"--merge", "a.txt", "b.txt", "a.txt", "--output", "nowhere/x.txt"}, "保存先のフォルダ"},
      {{"--merge", "a.txt", "sub", "a.txt", "--output", "m.txt"}, "ファイルを指定してください"},
      {{"--output", "m.txt", "a.txt", "b.txt"}, "--merge と一緒に"},
      {{"--wait"}, "比較するファイルと一緒に"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_command_line(c.args, f.path());
    // The first argument names the failing case, so every case needs at least one.
    ASSERT_FALSE(parsed.ok()) << c.args[0];
    EXPECT_NE(parsed.error().find(c.words), std::string::npos) << parsed.error();
  }
}

TEST(CommandLine, ReadsEachFormAndForwardsItWithAbsolutePaths) {
  Folder f;
  f.write("a.txt", "a\n");
  f.write("b.txt", "b\n");
  f.write("x/one.txt", "1\n");
  f.write("y/one.txt", "2\n");

  auto window = parse_command_line({"--automation"}, f.path());
  ASSERT_TRUE(window.ok());
  EXPECT_EQ(window->action, LaunchAction::kWindow);
  EXPECT_TRUE(window->automation);
  // Help is chosen even beside a file name that could be opened on its own.
  EXPECT_EQ(parse_command_line({"a.txt", "--help"}, f.path())->action, LaunchAction::kShowHelp);
  EXPECT_EQ(parse_command_line({"--version"}, f.path())->action, LaunchAction::kShowVersion);

  auto pair = parse_command_line(
      {"--wait", "--label-left=旧", "--label-right", "新", "a.txt", f.path() + "/b.txt"}, f.path());
  ASSERT_TRUE(pair.ok()) << pair.error();
  EXPECT_EQ(pair->action, LaunchAction::kCompare);
  EXPECT_EQ(pair->kind, PathKind::kFile);
  EXPECT_EQ(pair->paths, (std::vector<std::string>{f.path() + "/a.txt", f.path() + "/b.txt"}));
  // What the running window receives parses back to the same request from any folder.
  auto again = parse_command_line(forwarded_arguments(*pair), "/");
  // Parsing from "/" is the point: a path that had been forwarded as relative would no longer be
  // found there.
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->paths, pair->paths);
  EXPECT_EQ(again->label_left, "旧");
  EXPECT_EQ(again->label_right, "新");
  EXPECT_TRUE(again->wait);

  // Both names are folders because the files written above lie inside them; the kind is read from
  // the disk, not from the arguments.
  EXPECT_EQ(parse_command_line({"x", "y"}, f.path())->kind, PathKind::kFolder);
  // git names /dev/null for a file that one side does not have; a label beginning with a dash is a
  // label.
  auto added = parse_command_line({"--label-left", "-old-", "/dev/null", "b.txt"}, f.path());
  // /dev/null is neither a regular file nor a folder, yet it has to be accepted as a side next to
  // a file.
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(added->label_left, "-old-");

  auto merge = parse_command_line({"--merge", "a.txt", "b.txt", "a.txt", "--output", "merged.txt"},
                                  f.path());
  ASSERT_TRUE(merge.ok()) << merge.error();
  // The output need not exist yet. Its name is made absolute like the inputs, so the forwarded
  // form writes to the same place.
  EXPECT_EQ(merge->output, f.path() + "/merged.txt");
  auto merge_again = parse_command_line(forwarded_arguments(*merge), "/");
  ASSERT_TRUE(merge_again.ok()) << merge_again.error();
  EXPECT_EQ(merge_again->action, LaunchAction::kMerge);
  EXPECT_EQ(merge_again->output, merge->output);
}

TEST(CommandLine, OpensOneFileAFileAddressAndAShareLink) {
  Folder f;
  // The name holds a space, Japanese text and the byte 0xff, which is never valid in UTF-8, so the
  // path must be handled as bytes throughout.
  const std::string odd = f.write("日 付\xff.txt", "x\n");
  f.write("b.txt", "b\n");

  auto one = parse_command_line({"b.txt"}, f.path());
  ASSERT_TRUE(one.ok()) << one.error();
  EXPECT_EQ(one->action, LaunchAction::kOpenOne);
  EXPECT_EQ(one->paths, (std::vector<std::string>{f.path() + "/b.txt"}));
  auto one_again = parse_command_line(forwarded_arguments(*one), "/");
  ASSERT_TRUE(one_again.ok()) << one_again.error();
  EXPECT_EQ(one_again->action, LaunchAction::kOpenOne);
  EXPECT_EQ(one_again->paths, one->paths);

  // The desktop's %U: percent-escaped bytes, a name that is not UTF-8 included.
  std::string uri = "file://";
  // The loop variable is unsigned so that c >> 4 stays within 0 to 15; a signed 0xff would give a
  // negative index. That byte becomes %FF and the space %20.
  for (unsigned char c : odd) {
    static const char* kHex = "0123456789ABCDEF";
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  // An address with no host and one naming localhost both mean a file on this computer.
  auto pair = parse_command_line({uri, "file://localhost" + f.path() + "/b.txt"}, "/");
  ASSERT_TRUE(pair.ok()) << pair.error();
  EXPECT_EQ(pair->action, LaunchAction::kCompare);
  EXPECT_EQ(pair->paths, (std::vector<std::string>{odd, f.path() + "/b.txt"}));

  const std::string link = "kelvorin://localhost/index.html#d=eJyrVkrLz1eyUkpKLFKqBQAZqwQ-";
  auto shared = parse_command_line({link}, f.path());
  ASSERT_TRUE(shared.ok()) << shared.error();
  EXPECT_EQ(shared->action, LaunchAction::kOpenLink);
  // The link is kept character for character, here and after being forwarded.
  EXPECT_EQ(shared->link, link);
  auto shared_again = parse_command_line(forwarded_arguments(*shared), "/");
  ASSERT_TRUE(shared_again.ok()) << shared_again.error();
  EXPECT_EQ(shared_again->link, link);
}

// A launch board with its callbacks recorded. The state is declared before the board, which is
// built on it, and the callbacks capture this object, so a Board must stay where it was made. A
// launch absent from `done` has not ended yet.
struct Board {
  engine::NativeEngineState state;
  LaunchBoard board;
  std::map<std::string, std::pair<int, std::string>> done;
  int pending = 0;
  explicit Board(LaunchLimits limits = {}) : board(state, limits) {
    board.on_done([this](const std::string& id, int status, const std::string& message) {
      done[id] = {status, message};
    });
    board.on_pending([this] { ++pending; });
  }
  std::string submit(const std::vector<std::string>& args, const std::string& cwd) {
    auto options = parse_command_line(args, cwd);
    // EXPECT is used because a gtest ASSERT returns without a value, which a function returning a
    // string cannot do.
    EXPECT_TRUE(options.ok()) << options.error();
    auto id = board.submit(*options);
    EXPECT_TRUE(id.ok()) << id.error();
    return *id;
  }
};

TEST(LaunchBoard, HandsEachRequestOnceAndOnlyItsOwnFiles) {
  Folder f;
  f.write("a.txt", "left side\n");
  // A NUL and a byte that is not UTF-8 show that contents survive the trip through base64
  // unchanged.
  f.write("b.txt", std::string("\0\xff", 2));
  Board b;
  const std::string id = b.submit({"--label-left", "前.txt", "a.txt", "b.txt"}, f.path());
  EXPECT_EQ(b.pending, 1);
  Json request = b.board.take();
  ASSERT_TRUE(request.is_object());
  // Taking a request removes it, so a second take finds nothing and gives null.
  EXPECT_TRUE(b.board.take().is_null());
  EXPECT_EQ(request["mode"], "files");
  // A label replaces the name that is shown, while fileName keeps the name on disk.
  EXPECT_EQ(request["left"]["name"], "前.txt");
  EXPECT_EQ(request["left"]["fileName"], "a.txt");
  EXPECT_EQ(request["left"]["source"], "page");
  EXPECT_FALSE(request.dump().find(f.path()) != std::string::npos)
      << "the page learns names, never paths";

  // The page asks for a file by launch identifier and index, and the index comes from the request
  // itself.
  auto left = b.board.read_file(id, request["left"]["index"].get<std::uint64_t>());
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(decode64((*left)["data"]), "left side\n");
  auto right = b.board.read_file(id, request["right"]["index"].get<std::uint64_t>());
  ASSERT_TRUE(right.ok());
  EXPECT_EQ(decode64((*right)["data"]), std::string("\0\xff", 2));
  // A pair has two files, so index 2 is refused, as is a launch identifier the board never gave
  // out.
  EXPECT_FALSE(b.board.read_file(id, 2).ok());
  EXPECT_FALSE(b.board.read_file("launch-999", 0).ok());

  // Once the tab opened the launch is over and the files are no longer readable.
  ASSERT_TRUE(b.board.report(id, "opened", "").ok());
  EXPECT_EQ(b.done.at(id).first, 0);
  // The same read worked before the report, so the refusal comes from the launch having ended.
  EXPECT_FALSE(b.board.read_file(id, 0).ok());
}

TEST(LaunchBoard, HandsOutAFileIdentifierTheReadFileCanBeSavedBackBy) {
  Folder f;
  f.write("a.txt", "left\n");
  f.write("b.txt", "right\n");
  Board b;
  const std::string id = b.submit({"a.txt", "b.txt"}, f.path());
  Json request = b.board.take();
  // Each side has an identifier of its own, which lets the page save to a file without learning
  // its path.
  const std::string file_id = request["right"]["fileId"];
  EXPECT_EQ(file_id.rfind("file-", 0), 0u) << file_id;
  EXPECT_NE(request["left"]["fileId"], request["right"]["fileId"]);
  // The read is what a save is checked against: saving right after it goes through.
  ASSERT_TRUE(b.board.read_file(id, request["right"]["index"].get<std::uint64_t>()).ok());
  // Only the right side has been read so far; the order matters, because the save of the unread
  // left side below has to fail.
  auto saved = engine::save_chosen_file(b.state, file_id, {"edited\n", false, std::nullopt});
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ((*saved)["status"], "saved");
  EXPECT_EQ(read(f.path() + "/b.txt"), "edited\n");
  // A side never read cannot be saved over: nothing says what the page holds.
  auto unread = engine::save_chosen_file(b.state, request["left"]["fileId"], {"x", false, {}});
  EXPECT_FALSE(unread.ok());
  // The refused save must also leave the file as it was.
  EXPECT_EQ(read(f.path() + "/a.txt"), "left\n");
}

TEST(LaunchBoard, HandsOneFileAndAShareLinkToThePage) {
  Folder f;
  f.write("a.txt", "only side\n");
  Board b;
  const std::string one = b.submit({"a.txt"}, f.path());
  Json single = b.board.take();
  EXPECT_EQ(single["mode"], "single");
  EXPECT_EQ(single["left"]["fileName"], "a.txt");
  // A single file leaves the right side out altogether, rather than giving it as null.
  EXPECT_FALSE(single.contains("right"));
  auto bytes = b.board.read_file(one, single["left"]["index"].get<std::uint64_t>());
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(decode64((*bytes)["data"]), "only side\n");

  const std::string link = "kelvorin://localhost/index.html#d=abc";
  b.submit({link}, f.path());
  Json shared = b.board.take();
  EXPECT_EQ(shared["mode"], "link");
  EXPECT_EQ(shared["link"], link);
}

// Five launches share one board and end in different ways: closed after waiting, refused, merged,
// closed unsaved, and never shown.
TEST(LaunchBoard, GivesEachLaunchItsExitStatus) {
  Folder f;
  f.write("a.txt", "a\n");
  f.write("b.txt", "b\n");
  Board b;
  const auto wait = b.submit({"--wait", "a.txt", "b.txt"}, f.path());
  const auto full = b.submit({"a.txt", "b.txt"}, f.path());
  const auto merge =
      b.submit({"--merge", "a.txt", "b.txt", "a.txt", "--output", "m.txt"}, f.path());
  const auto unsaved =
      b.submit({"--merge", "a.txt", "b.txt", "a.txt", "--output", "m.txt"}, f.path());
  const auto never = b.submit({"a.txt", "b.txt"}, f.path());
  // Four takes for five launches: requests come out oldest first, so the last one, `never`, is
  // still queued when the board closes.
  for (int i = 0; i < 4; ++i) (void)b.board.take();

  (void)b.board.report(wait, "opened", "");
  EXPECT_EQ(b.done.count(wait), 0u) << "a waiting launch waits for the tab to close";
  (void)b.board.report(wait, "closed", "");
  EXPECT_EQ(b.done.at(wait).first, 0);

  (void)b.board.report(full, "refused", "比較タブは最大 8 件までです");
  // A refusal ends the launch with status 1 and passes the page's words on unchanged.
  EXPECT_EQ(b.done.at(full), (std::pair<int, std::string>{1, "比較タブは最大 8 件までです"}));

  (void)b.board.report(merge, "opened", "");
  // Saving is what ends a merge: status 0 is there at once, without a report that the tab closed.
  ASSERT_TRUE(b.board.save_merge(merge, "merged\n").ok());
  EXPECT_EQ(b.done.at(merge).first, 0);
  EXPECT_EQ(read(f.path() + "/m.txt"), "merged\n");
  EXPECT_FALSE(b.board.save_merge(merge, "again\n").ok()) << "saved once, then the launch is over";

  (void)b.board.report(unsaved, "opened", "");
  // Closing everything settles whatever is still open. An opened merge without a save and a
  // request still in the queue both get status 1.
  b.board.close_all();
  EXPECT_EQ(b.done.at(unsaved).first, 1) << "a merge closed unsaved failed";
  EXPECT_EQ(b.done.at(never).first, 1) << "a request the page never showed failed";
  // Both merges name the same output, so this also shows that the unsaved one wrote nothing over
  // the saved result.
  EXPECT_EQ(read(f.path() + "/m.txt"), "merged\n");
}

TEST(LaunchBoard, HandsLargeTextsToTheNativeEngine) {
  Folder f;
  f.write("big.log", std::string(64, 'x'));
  f.write("big.png", std::string(64, 'x'));
  f.write("small.log", "x\n");
  LaunchLimits limits;
  // The limit is lowered to 32 bytes so that a 64-byte file counts as large and the 2-byte one
  // does not.
  limits.page_text_bytes = 32;
  Board b(limits);
  b.submit({"big.log", "small.log"}, f.path());
  Json request = b.board.take();
  EXPECT_EQ(request["left"]["source"], "native");
  EXPECT_EQ(request["left"]["nativeSource"]["filename"], "big.log");
  EXPECT_EQ(request["left"]["nativeSource"]["size"], 64);
  EXPECT_EQ(request["right"]["source"], "page");
  // Only texts go to the native engine; other kinds keep the page's own limits.
  b.submit({"big.png", "big.png"}, f.path());
  // The same 64 bytes under a .png name stay with the page: the kind of file is looked at as well
  // as its size.
  EXPECT_EQ(b.board.take()["left"]["source"], "page");
}

TEST(LaunchBoard, HandsFoldersToTheEngineByPathWithTheirLabels) {
  Folder f;
  f.write("left/a.txt", "1\n");
  f.write("right/a.txt", "1\n");
  Board b;
  // A trailing slash keeps the folder's own name.
  b.submit({"left/", "right"}, f.path());
  Json request = b.board.take();
  ASSERT_EQ(request["mode"], "folders");
  EXPECT_EQ(request["left"]["name"], "left");
  EXPECT_EQ(request["right"]["name"], "right");
  EXPECT_EQ(request["followLinks"], true);
  // The page holds identifiers; the engine holds the paths.
  {
    // The guard holds the state's lock, and the block ends it before the next submit, so the board
    // is free to lock the state itself.
    auto guard = b.state.lock();
    ASSERT_TRUE(guard.ok());
    const auto& folders = (*guard)->folders;
    // The path keeps the trailing slash as it was typed, although the name shown above is just
    // "left".
    ASSERT_EQ(folders.count(request["left"]["folderId"].get<std::string>()), 1u);
    EXPECT_EQ(folders.at(request["left"]["folderId"].get<std::string>()).first,
              f.path() + "/left/");
  }
  b.submit({"--label-left", "元の版", "--label-right", "新しい版", "left", "right"}, f.path());
  request = b.board.take();
  EXPECT_EQ(request["left"]["name"], "元の版");
  EXPECT_EQ(request["right"]["name"], "新しい版");
  // A folder request carries no list of files.
  EXPECT_FALSE(request.contains("files"));
}

TEST(LaunchBoard, ReplacesTheOutputAtomicallyAndKeepsItsPermissions) {
  Folder f;
  const std::string out = f.write("merged.txt", "<<<<<<< conflict\n");
  ::chmod(out.c_str(), 0640);
  // The file has mode 0640, which a newly created file would not get under the common umask of
  // 022, so a replacement that forgot to copy the mode would show.
  ASSERT_TRUE(write_merge_output(out, "resolved\n").ok());
  EXPECT_EQ(read(out), "resolved\n");
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The mask drops the file type bits that stat returns along with the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing is left beside it.
  int entries = 0;
  // A temporary file left behind by the replacement would make the count 2.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.path())) ++entries;
  EXPECT_EQ(entries, 1);
  // A missing folder is an error; it is not created.
  EXPECT_FALSE(write_merge_output(f.path() + "/missing/x.txt", "x").ok());
}

// `text` (UTF-8) in `charset` by iconv, the reference nobody here wrote.
std::string iconv_of(const Folder& f, const std::string& text, const std::string& charset) {
  // Each call overwrites the same two files, so the converted bytes are returned instead of a
  // path.
  const std::string in = f.write("iconv-in", text);
  const std::string out = f.path() + "/iconv-out";
  // The shell does the redirection, and the quotes keep the temporary path in one piece. For
  // UTF-16LE iconv writes no byte order mark, so the callers put it in front themselves.
  const std::string command = "iconv -f UTF-8 -t " + charset + " '" + in + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return read(out);
}

// Compares the files on disk with an outside program. cmp exits with 0 only for equal contents, so
// a missing output counts as different.
bool same_bytes_by_cmp(const std::string& a, const std::string& b) {
  return std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}

// The page hands the merged text over as UTF-8. The saved file must equal what iconv makes of that
// text in the inputs' encoding, with the mark the inputs began with.
TEST(LaunchBoard, WritesTheMergeResultInTheInputsEncodingAndLineEndings) {
  const std::string local = "見出し\r\n左の行\r\n共通\r\n";
  const std::string base = "見出し\r\n元の行\r\n共通\r\n";
  const std::string remote = "見出し\r\n右の行\r\n共通\r\n";
  const std::string merged = "見出し\r\n左の行\r\n右の行\r\n共通\r\n";
  struct Case {
    std::string charset;  // iconv's name for the inputs' encoding
    std::string bom;      // written before each input and expected before the result
  };
  // UTF-8 appears with and without its mark, so a mark must be neither lost nor added.
  for (const Case& c : std::vector<Case>{{"CP932", ""},
                                         {"EUC-JP-MS", ""},
                                         {"UTF-8", "\xEF\xBB\xBF"},
                                         {"UTF-16LE", "\xFF\xFE"},
                                         {"UTF-8", ""}}) {
    // A failure inside the loop then names its encoding.
    SCOPED_TRACE(c.charset + (c.bom.empty() ? "" : " with BOM"));
    Folder f;
    f.write("local.txt", c.bom + iconv_of(f, local, c.charset));
    f.write("base.txt", c.bom + iconv_of(f, base, c.charset));
    f.write("remote.txt", c.bom + iconv_of(f, remote, c.charset));
    // The expected file gets its CRLF endings from `merged`; a save that turned them into plain
    // line feeds would differ.
    const std::string expected = f.write("expected.txt", c.bom + iconv_of(f, merged, c.charset));
    Board b;
    const auto merge = b.submit(
        {"--merge", "local.txt", "base.txt", "remote.txt", "--output", "out.txt"}, f.path());
    (void)b.board.take();
    (void)b.board.report(merge, "opened", "");
    auto saved = b.board.save_merge(merge, merged);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(same_bytes_by_cmp(f.path() + "/out.txt", expected));
  }
}

TEST(LaunchBoard, AnInputThatIsOnlyAsciiDoesNotDecideTheMergeEncoding) {
  Folder f;
  // Plain ASCII has the same bytes in UTF-8 and CP932, so the first input says nothing about the
  // encoding and the other two must settle it.
  f.write("local.txt", "plain\n");
  f.write("base.txt", iconv_of(f, "元\n", "CP932"));
  f.write("remote.txt", iconv_of(f, "右\n", "CP932"));
  // The character 右 is 89 45 in CP932 but E5 8F B3 in UTF-8, so a wrong choice changes the bytes.
  const std::string expected = f.write("expected.txt", iconv_of(f, "plain\n右\n", "CP932"));
  Board b;
  const auto merge =
      b.submit({"--merge", "local.txt", "base.txt", "remote.txt", "--output", "out.txt"}, f.path());
  (void)b.board.take();
  auto saved = b.board.save_merge(merge, "plain\n右\n");
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_TRUE(same_bytes_by_cmp(f.path() + "/out.txt", expected));
}

TEST(LaunchBoard, AMergeCharacterTheInputsEncodingCannotHoldStopsTheSave) {
  Folder f;
  // An output that already has content shows whether a failed save touched it.
  const std::string before = f.write("out.txt", "<<<<<<< 前のまま\n");
  f.write("local.txt", iconv_of(f, "一\n", "CP932"));
  f.write("base.txt", iconv_of(f, "二\n", "CP932"));
  f.write("remote.txt", iconv_of(f, "三\n", "CP932"));
  Board b;
  const auto merge =
      b.submit({"--merge", "local.txt", "base.txt", "remote.txt", "--output", "out.txt"}, f.path());
  (void)b.board.take();
  // The emoji does not exist in CP932. It stands on the third line, and the message counts lines
  // from 1.
  auto saved = b.board.save_merge(merge, "一\n二\n絵文字😀\n");
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("3 行目"), std::string::npos) << saved.error();
  EXPECT_NE(saved.error().find("😀"), std::string::npos) << saved.error();
  // The message uses the name Shift_JIS, not iconv's CP932.
  EXPECT_NE(saved.error().find("Shift_JIS"), std::string::npos) << saved.error();
  EXPECT_EQ(read(before), "<<<<<<< 前のまま\n") << "nothing is written";
  // The launch has no exit status yet, so a corrected text can still be saved under the same
  // identifier.
  EXPECT_EQ(b.done.count(merge), 0u) << "the merge is still open to be fixed and saved";
}

TEST(LaunchBoard, EncodesBase64LikeTheReference) {
  // Lengths 0 to 4 cover the three padding cases, and the last entry has bytes outside ASCII, a
  // NUL among them.
  for (const std::string& s :
       {std::string(""), std::string("f"), std::string("fo"), std::string("foo"),
        std::string("foob"), std::string("\xff\x00\x10", 3)}) {
    EXPECT_EQ(decode64(base64_encode(s)), s);
  }
  // Fixed answers back up the round trip, which would not notice a padding mistake since the
  // decoder ignores what follows the first sign. Six bytes fill eight characters; five leave one
  // padding sign.
  EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64_encode("fooba"), "Zm9vYmE=");
}

}  // namespace
}  // namespace kelvorin::host
