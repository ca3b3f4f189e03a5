/*
 * Checks how a command call travels: its name is looked up, its JSON arguments are checked and
 * turned into a typed struct, the handler runs with the shared context, and one answer comes back
 * as a value or an error text. Some tests register small commands of their own to reach the rules
 * for arguments, exceptions and replies, while others use the full set from register_all_commands.
 * `call` returns the answer directly, whereas `start` takes a Reply that may be answered later,
 * which the dialog tests rely on. The last test compares the registered commands with a text file
 * in the source tree and can write that file anew.
 */
#include "command_table.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diff_rows.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

// `ctx` is built from the state, dialogs and events declared above it, so keep those members
// before it.
struct CommandTableTest : ::testing::Test {
  NativeEngineState state;
  NoDialogs dialogs;
  NoEvents events;
  CommandContext ctx{state, dialogs, events};
  CommandTable table;

  // The member types decide what a caller may leave out: a std::optional may be missing or null, a
  // plain member must be given.
  struct EchoArgs {
    std::string text;
    std::optional<bool> flag;
    std::optional<std::uint64_t> count;
    std::string layout;
    std::optional<Json> target;
  };

  // Registers "echo", which hands back its text and count so that tests can see what arrived.
  void SetUp() override {
    table.add(command<EchoArgs>(
        "echo",
        {arg("text", &EchoArgs::text), arg("flag", &EchoArgs::flag), arg("count", &EchoArgs::count),
         enum_arg("layout", &EchoArgs::layout, {{"split", "split"}, {"unified", "unified"}}),
         object_arg("target", &EchoArgs::target,
                    [](const Json& v) -> std::optional<Json> {
                      // Returning nullopt marks the object as malformed, and the table turns that
                      // into the error naming the argument.
                      if (!v.contains("kind")) return std::nullopt;
                      return v;
                    })},
        [](CommandContext&, EchoArgs& args) -> Result<Json> {
          Json out = Json::object();
          out["text"] = args.text;
          // 400 stands in for a missing count, which makes "absent" visible in the answer.
          out["count"] = args.count.value_or(400);
          return out;
        }));
  }
};

TEST_F(CommandTableTest, UnknownCommandIsRefusedByName) {
  auto r = table.call("rm_rf", Json::object(), ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "コマンド rm_rf は許可されていません");
}

// Each case breaks one rule and keeps the rest valid, which is why layout is given nearly
// everywhere: it is required, and its absence would be a fault of its own. A null for a required
// argument gets the same message as a missing one.
TEST_F(CommandTableTest, ArgumentsAreCheckedBeforeTheHandlerRuns) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {R"({"layout":"split"})", "コマンド echo の引数 text がありません"},
      {R"({"text":null,"layout":"split"})", "コマンド echo の引数 text がありません"},
      {R"({"text":3,"layout":"split"})", "コマンド echo の引数 text は文字列で指定してください"},
      {R"({"text":"a","layout":"split","flag":"yes"})",
       "コマンド echo の引数 flag は真偽値で指定してください"},
      {R"({"text":"a","layout":"split","count":-1})",
       "コマンド echo の引数 count は0 以上の整数で指定してください"},
      {R"({"text":"a","layout":"split","count":1.5})",
       "コマンド echo の引数 count は0 以上の整数で指定してください"},
      {R"({"text":"a","layout":"grid"})",
       "コマンド echo の引数 layout は \"split\", \"unified\" のいずれかで指定してください"},
      {R"({"text":"a","layout":"split","target":{}})",
       "コマンド echo の引数 target の形式が正しくありません"},
      {R"([1,2])", "コマンド echo の引数はオブジェクトで渡してください"},
  };
  for (const auto& c : cases) {
    auto r = table.call("echo", Json::parse(c.args), ctx);
    ASSERT_FALSE(r.ok()) << c.args;
    EXPECT_EQ(r.error(), c.message) << c.args;
  }
}

// A count of null becomes 400 through the handler's default. 5.0 is accepted as 5 because it has
// no fraction, while 1.5 is refused in the cases above.
TEST_F(CommandTableTest, OptionalNullIsAbsentAndIntegralDoublesAreIntegers) {
  auto r = table.call("echo", Json::parse(R"({"text":"a","layout":"unified","count":null})"), ctx);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->dump(), R"({"text":"a","count":400})");
  r = table.call("echo", Json::parse(R"({"text":"a","layout":"unified","count":5.0})"), ctx);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)["count"], 5);
}

TEST_F(CommandTableTest, HandlerExceptionsBecomeErrorsAndPoisonTheLockWhenHeld) {
  table.add(command<NoArgs>("boom", {}, [](CommandContext& c, NoArgs&) -> Result<Json> {
    auto guard = c.state.lock();
    // Thrown while `guard` is alive, so it is released by stack unwinding. That marks the state as
    // unusable, since the handler may have left the data half changed.
    throw std::runtime_error("bad");
  }));
  auto r = table.call("boom", Json(), ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "内部エラーが発生しました: bad");
  auto after = table.call("native_release_source", Json::object(), ctx);
  auto lock = state.lock();
  // From then on lock() answers with an error instead of a guard, so callers must check it before
  // they touch the data.
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.error(), kStateUnavailableMessage);
}

TEST_F(CommandTableTest, ArgumentsArriveTypedAndAnObjectIsParsedOnce) {
  struct Typed {
    std::uint64_t start = 0;
    bool flag = false;
    // The default is the opposite of what the call sends, so finding kPrevious shows that the word
    // was really converted.
    Direction direction = Direction::kNext;
    std::vector<int> target;
  };
  // Counts the runs of the parser. Checking the argument and handing it over must share one parse,
  // so the count rises by one with each call.
  int parses = 0;
  Typed seen;
  table.add(
      command<Typed>("typed",
                     {arg("start", &Typed::start), arg("flag", &Typed::flag),
                      enum_arg("direction", &Typed::direction,
                               {{"previous", Direction::kPrevious}, {"next", Direction::kNext}}),
                      object_arg("target", &Typed::target,
                                 [&parses](const Json& v) -> std::optional<std::vector<int>> {
                                   ++parses;
                                   if (!v.contains("n") || !v["n"].is_number_integer())
                                     return std::nullopt;
                                   // {"n":2} becomes two sevens, a type unlike the JSON it came
                                   // from, so the handler demonstrably gets the parser's result.
                                   return std::vector<int>(v["n"].get<int>(), 7);
                                 })},
                     [&seen](CommandContext&, Typed& args) -> Result<Json> {
                       seen = args;
                       return Json(nullptr);
                     }));
  auto r = table.call(
      "typed", Json::parse(R"({"start":12.0,"flag":true,"direction":"previous","target":{"n":2}})"),
      ctx);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(parses, 1);
  EXPECT_EQ(seen.start, 12u);
  EXPECT_TRUE(seen.flag);
  EXPECT_EQ(seen.direction, Direction::kPrevious);
  EXPECT_EQ(seen.target, (std::vector<int>{7, 7}));
  // An object without "n" makes the parser return nullopt. The call fails after that single parse,
  // which brings the count to 2.
  r = table.call("typed", Json::parse(R"({"start":1,"flag":false,"direction":"next","target":{}})"),
                 ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "コマンド typed の引数 target の形式が正しくありません");
  EXPECT_EQ(parses, 2);
}

TEST_F(CommandTableTest, DeferredAnswersComeOnceAndADroppedReplyStillSettlesTheCall) {
  // Declared outside the handler so that the reply outlives it and the test can answer later.
  std::optional<Reply> held;
  table.add(deferred_command<NoArgs>("later", {}, [&held](CommandContext&, NoArgs&, Reply reply) {
    held.emplace(std::move(reply));
  }));
  // The reply is destroyed unanswered when the handler returns, and that alone must settle the
  // call with an error, or its caller would wait forever.
  table.add(deferred_command<NoArgs>("forgets", {}, [](CommandContext&, NoArgs&, Reply) {}));
  // Answers first and throws afterwards: the first answer stands and the exception adds no second
  // one.
  table.add(deferred_command<NoArgs>("throws_after", {}, [](CommandContext&, NoArgs&, Reply reply) {
    reply(Json("first"));
    throw std::runtime_error("late");
  }));

  std::vector<Result<Json>> answers;
  table.start("later", Json::object(), ctx,
              Reply([&answers](Result<Json> r) { answers.push_back(std::move(r)); }));
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(answers.empty());  // still waiting, and nothing is blocked meanwhile
  (*held)(Json(3));
  (*held)(Json(4));
  // Destroying a reply that was already answered adds nothing, so the single answer is 3: the 4
  // was ignored as well.
  held.reset();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(*answers[0], Json(3));

  auto dropped = table.call("forgets", Json::object(), ctx);
  ASSERT_FALSE(dropped.ok());
  EXPECT_EQ(dropped.error(), "内部エラーが発生しました");
  auto thrown = table.call("throws_after", Json::object(), ctx);
  ASSERT_TRUE(thrown.ok());
  EXPECT_EQ(*thrown, Json("first"));
}

// Holds every file chooser open until the test answers it.
class HeldDialogs final : public FileDialogs {
 public:
  // The callbacks in the order the dialogs were asked for; calling one is the user's answer to
  // that dialog.
  std::vector<std::function<void(PickedFile)>> open;
  // Returns without answering, so the command stays pending while the test goes on.
  void request_file(const OpenFileRequest&, std::function<void(PickedFile)> done) override {
    open.push_back(std::move(done));
  }
};

// The second pick is settled first, with an error, so answers[0] belongs to it and answers[1] to
// the first pick, which waits for its dialog. A cancelled dialog gives null and lets the next pick
// open one.
TEST(PickSource, ShowsOneDialogAtATimeAndRefusesASecondWhileItIsOpen) {
  NativeEngineState state;
  HeldDialogs dialogs;
  NoEvents events;
  CommandContext ctx{state, dialogs, events};
  CommandTable table;
  register_all_commands(table);
  std::vector<Result<Json>> answers;
  auto pick = [&] {
    table.start("native_pick_source", Json{{"side", "left"}}, ctx,
                Reply([&answers](Result<Json> r) { answers.push_back(std::move(r)); }));
  };
  pick();
  pick();
  ASSERT_EQ(dialogs.open.size(), 1u);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].error(),
            "ファイルを選択するダイアログがすでに開いています。先に閉じてください");
  // Other commands answer while the dialog is open.
  EXPECT_TRUE(table.call("native_release_source", Json{{"sourceId", "source-x"}}, ctx).ok());
  dialogs.open[0](std::optional<std::string>());  // cancelled
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[1].ok());
  EXPECT_TRUE(answers[1]->is_null());
  pick();  // the next pick opens a dialog again
  EXPECT_EQ(dialogs.open.size(), 2u);
  EXPECT_EQ(answers.size(), 2u);
  // A dialog can also fail, as with a choice that is no local file. Its message is passed on
  // behind the command's own words, unlike a cancel, which is no error.
  dialogs.open[1](error("smb://host/a.txt はローカルファイルではありません"));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[2].error(),
            "選択したファイルのパスを取得できませんでした: smb://host/a.txt "
            "はローカルファイルではありません");
}

// native_pick_source is quick although the user may take long over the dialog: its reply is
// deferred, so nothing is held up meanwhile.
TEST(CommandClasses, BlockingCommandsAreMarkedSoTheBridgeCanCapThem) {
  CommandTable table;
  register_all_commands(table);
  for (const char* name : {"git_open_repository", "git_log", "git_diff"}) {
    EXPECT_EQ(table.command_class(name), CommandClass::kProcess) << name;
  }
  EXPECT_EQ(table.command_class("native_abandon_job"), CommandClass::kJobWait);
  for (const char* name :
       {"native_pick_source", "native_get_diff_page", "native_start_comparison"}) {
    EXPECT_EQ(table.command_class(name), CommandClass::kQuick) << name;
  }
}

TEST(ReleaseCommands, SucceedWithNullForUnknownIdsAndReportAnUnusableLock) {
  NativeEngineState state;
  NoDialogs dialogs;
  NoEvents events;
  CommandContext ctx{state, dialogs, events};
  CommandTable table;
  register_all_commands(table);
  {
    // The braces release the lock before the commands below, which take it themselves.
    auto guard = state.lock();
    ASSERT_TRUE(guard.ok());
    guard->data().sources["source-1"] = SourceEntry{"/tmp/a", "a", 1, std::nullopt};
  }
  for (const auto& [name, key] :
       {std::pair{"native_release_source", "sourceId"}, std::pair{"native_release_job", "jobId"},
        std::pair{"native_release_session", "sessionId"}}) {
    // The same id goes to all three commands. It names a source but no job and no session, so the
    // first call removes something and the other two succeed with nothing to remove.
    Json args = {{key, "source-1"}};
    auto r = table.call(name, args, ctx);
    ASSERT_TRUE(r.ok()) << name;
    EXPECT_TRUE(r->is_null());
  }
  EXPECT_TRUE(state.lock()->data().sources.empty());
  // With the state unusable even an unknown id is an error, because the command fails at the lock
  // before it can look the id up.
  state.mark_unusable();
  auto r = table.call("native_release_job", Json{{"jobId", "job-x"}}, ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "ネイティブ比較エンジンの状態を取得できませんでした");
}

// The table as the page's test reads it (view/native/engineCommands.txt): a
// row per command with its class and result kind, then a line per argument
// with its kind.
std::string written_table(const CommandTable& table) {
  // Builds the whole file including its header, so a change to the header's wording also makes the
  // kept file differ.
  std::ostringstream out;
  out << "# The engine's commands, written by engine_tests (CommandTableFile); after a change,\n"
         "# KELVORIN_WRITE_COMMAND_TABLE=1 build/native/engine_tests "
         "--gtest_filter='CommandTableFile.*'\n";
  for (const CommandSpec* row : table.rows()) {
    const char* kind = row->command_class == CommandClass::kProcess   ? "process"
                       : row->command_class == CommandClass::kJobWait ? "job-wait"
                                                                      : "quick";
    // A command without a declared result kind still gets a row, with the word "undeclared"; the
    // test below reports it by name.
    out << row->name << ' ' << kind << ' '
        << (row->result ? result_kind_word(*row->result) : "undeclared") << '\n';
    for (const ArgSpec& a : row->args) {
      out << "  " << a.key << ' ';
      // There is no default case, so a new ArgType needs a case here or its line will lack the
      // kind.
      switch (a.type) {
        case ArgType::kString:
          out << "string";
          break;
        case ArgType::kBoolean:
          out << "boolean";
          break;
        case ArgType::kInteger:
          out << "integer";
          break;
        case ArgType::kObject:
          out << "object";
          break;
        case ArgType::kEnum:
          out << "enum(";
          // The choices are joined by bars in the order they were declared, so echo's layout would
          // read "layout enum(split|unified) required". Reordering them changes the file.
          for (std::size_t i = 0; i < a.choices.size(); ++i) out << (i ? "|" : "") << a.choices[i];
          out << ')';
          break;
      }
      out << (a.required ? " required" : " optional") << '\n';
    }
  }
  return out.str();
}

// Adding, removing or changing a command fails this test until the kept file is written again,
// which keeps the page's view of the commands in step with the engine.
TEST(CommandTableFile, TheWrittenTableIsTheRegisteredOne) {
  CommandTable table;
  register_all_commands(table);
  for (const CommandSpec* row : table.rows()) {
    EXPECT_TRUE(row->result.has_value()) << row->name << " declares no result kind";
  }
  const std::string written = written_table(table);
  const std::filesystem::path file =
      std::filesystem::path(KELVORIN_SOURCE_DIR) / "view/native/engineCommands.txt";
  // Only a value starting with 1 writes the file. Unset, empty or 0 leaves it alone and just
  // compares.
  if (const char* write = std::getenv("KELVORIN_WRITE_COMMAND_TABLE"); write && *write == '1') {
    // The stream is a temporary and closes at the end of this statement, so the read below finds
    // the new text complete. Binary mode on both sides keeps the line breaks as they are.
    std::ofstream(file, std::ios::binary) << written;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream kept;
  // If the file cannot be opened, `kept` stays empty and the comparison fails with the hint on how
  // to write it.
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), written) << file
                                 << " is not the registered table; write it again as its "
                                    "first lines say";
}

}  // namespace
}  // namespace kelvorin::engine
