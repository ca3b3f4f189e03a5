#include "command_table.hpp"

#include <gtest/gtest.h>

#include "native_engine_state.hpp"

namespace kelvorin::engine {
namespace {

struct CommandTableTest : ::testing::Test {
  NativeEngineState state;
  NoDialogs dialogs;
  NoEvents events;
  CommandContext ctx{state, dialogs, events};
  CommandTable table;

  void SetUp() override {
    table.add({"echo",
               {{"text", ArgType::kString},
                {"flag", ArgType::kBoolean, false},
                {"count", ArgType::kInteger, false},
                {"layout", ArgType::kEnum, true, {"split", "unified"}},
                {"target",
                 ArgType::kObject,
                 false,
                 {},
                 [](const Json& v) { return v.contains("kind"); }}},
               [](CommandContext&, const Args& args) -> Result<Json> {
                 Json out = Json::object();
                 out["text"] = args.string("text");
                 out["count"] = args.optional_integer("count").value_or(400);
                 return out;
               }});
  }
};

TEST_F(CommandTableTest, UnknownCommandIsRefusedByName) {
  auto r = table.call("rm_rf", Json::object(), ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "コマンド rm_rf は許可されていません");
}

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

TEST_F(CommandTableTest, OptionalNullIsAbsentAndIntegralDoublesAreIntegers) {
  auto r = table.call("echo", Json::parse(R"({"text":"a","layout":"unified","count":null})"), ctx);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->dump(), R"({"text":"a","count":400})");
  r = table.call("echo", Json::parse(R"({"text":"a","layout":"unified","count":5.0})"), ctx);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)["count"], 5);
}

TEST_F(CommandTableTest, HandlerExceptionsBecomeErrorsAndPoisonTheLockWhenHeld) {
  table.add({"boom", {}, [](CommandContext& c, const Args&) -> Result<Json> {
               auto guard = c.state.lock();
               throw std::runtime_error("bad");
             }});
  auto r = table.call("boom", Json(), ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "内部エラーが発生しました: bad");
  auto after = table.call("native_release_source", Json::object(), ctx);
  auto lock = state.lock();
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.error(), kStateUnavailableMessage);
}

TEST(ReleaseCommands, SucceedWithNullForUnknownIdsAndReportAnUnusableLock) {
  NativeEngineState state;
  NoDialogs dialogs;
  NoEvents events;
  CommandContext ctx{state, dialogs, events};
  CommandTable table;
  register_all_commands(table);
  {
    auto guard = state.lock();
    ASSERT_TRUE(guard.ok());
    guard->data().sources["source-1"] = SourceEntry{"/tmp/a", "a", 1, std::nullopt};
  }
  for (const auto& [name, key] :
       {std::pair{"native_release_source", "sourceId"}, std::pair{"native_release_job", "jobId"},
        std::pair{"native_release_session", "sessionId"}}) {
    Json args = {{key, "source-1"}};
    auto r = table.call(name, args, ctx);
    ASSERT_TRUE(r.ok()) << name;
    EXPECT_TRUE(r->is_null());
  }
  EXPECT_TRUE(state.lock()->data().sources.empty());
  state.mark_unusable();
  auto r = table.call("native_release_job", Json{{"jobId", "job-x"}}, ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "ネイティブ比較エンジンの状態を取得できませんでした");
}

}  // namespace
}  // namespace kelvorin::engine
