// The bridge's display-free side with fake commands: refusals, the answer's
// text, and a pool no blocking command can fill.

#include "command_dispatch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "../native/test_support.hpp"
#include "native_engine_state.hpp"

namespace kelvorin::host {
namespace {

using engine::ArgField;
using engine::CommandClass;
using engine::CommandContext;
using engine::Json;
using engine::Result;

using engine::test::Gate;

// The dispatcher is declared last, so without TearDown it would still be destroyed before the
// state, table and gate that its running commands use.
struct DispatchTest : ::testing::Test {
  engine::NativeEngineState state;
  engine::NoDialogs dialogs;
  engine::NoEvents events;
  engine::CommandTable table;
  Gate gate;
  std::unique_ptr<CommandDispatcher> dispatcher;

  void SetUp() override {
    engine::register_all_commands(table);
    // A fake command enters the gate on its worker thread and stays there until the gate is
    // released, standing in for a call that hangs.
    auto blocking = [this](const char* name, CommandClass c) {
      table.add(engine::command<engine::NoArgs>(
          name, {},
          [this](CommandContext&, engine::NoArgs&) -> Result<Json> {
            gate.pass();
            return Json(nullptr);
          },
          c));
    };
    blocking("fake_git", CommandClass::kProcess);
    blocking("fake_abandon", CommandClass::kJobWait);
    // Six workers, at most three for process commands and two for job waits: 3 + 2 = 5, so one
    // worker stays free however many blocking calls are queued.
    dispatcher = std::make_unique<CommandDispatcher>(table, CommandContext{state, dialogs, events},
                                                     PoolShape{6, 3, 2});
  }
  void TearDown() override {
    // The release has to come first. A pool that finishes its queue and joins its workers on
    // destruction, as ThreadPool does, would wait forever for a command still held at the gate.
    gate.release();
    dispatcher.reset();
  }

  // Dispatches and waits for the answer.
  BridgeAnswer call(const std::string& message) {
    // The promise sits behind a shared_ptr because a promise cannot be copied, while the callback
    // that captures it may have to be.
    auto answer = std::make_shared<std::promise<BridgeAnswer>>();
    auto future = answer->get_future();
    dispatcher->dispatch(message, [answer](BridgeAnswer a) { answer->set_value(std::move(a)); });
    return future.get();
  }
};

TEST_F(DispatchTest, BlockingCommandsNeverHoldEveryWorker) {
  // Twenty hung git runs and ten hung job waits: more than the pool has workers.
  for (int i = 0; i < 20; ++i) dispatcher->dispatch(R"({"command":"fake_git"})", [](auto) {});
  for (int i = 0; i < 10; ++i) dispatcher->dispatch(R"({"command":"fake_abandon"})", [](auto) {});
  // Without this wait the quick calls could be answered before the blocking ones had taken their
  // workers, and the test would prove nothing.
  gate.wait_for(5);
  // Quick commands still answer, one after another, while those wait.
  for (int i = 0; i < 20; ++i) {
    // Each call waits for its answer before the next is sent, so the twenty pass one by one
    // through the worker left free. Releasing the unknown session "s" succeeds with null.
    BridgeAnswer a = call(R"({"command":"native_release_session","args":{"sessionId":"s"}})");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.text, "null");
  }
  // Checked after the quick calls, when a sixth blocking command would have had many chances to
  // slip in.
  EXPECT_EQ(gate.count(), 5);  // three git runs and two job waits, no more
  gate.release();
}

TEST_F(DispatchTest, RefusalsKeepEveryByteOfTheNameAndNoNulReachesTheEngine) {
  struct Case {
    std::string message;
    std::string error;
  };
  const Case cases[] = {
      {R"({"command":"native_release_source\u0000x","args":{}})",
       "コマンド native_release_source\\u0000x は許可されていません"},
      {R"({"command":"rm\u0000\u0000"})", "コマンド rm\\u0000\\u0000 は許可されていません"},
      {R"({"command":"native_delete_everything"})",
       "コマンド native_delete_everything は許可されていません"},
      {R"({"command":3})", "ネイティブコマンドの呼び出し形式が正しくありません"},
      {R"([1])", "ネイティブコマンドの呼び出し形式が正しくありません"},
      {"not json", "ネイティブコマンドの呼び出し形式が正しくありません"},
      {R"({"command":"native_release_job","args":{}})",
       "コマンド native_release_job の引数 jobId がありません"},
  };
  for (const auto& c : cases) {
    BridgeAnswer a = call(c.message);
    EXPECT_FALSE(a.ok) << c.message;
    EXPECT_EQ(a.text, c.error) << c.message;
    EXPECT_EQ(a.text.find('\0'), std::string::npos) << c.message;
  }
}

TEST(BridgeAnswerText, IsJsonInTheOrderWrittenAndErrorsHaveNoNul) {
  // The keys are deliberately not in alphabetical order, at both levels, so sorted output would
  // fail.
  Json value = Json::object();
  value["zeta"] = 1;
  value["alpha"] = {{"b", nullptr}, {"a", "日本"}};
  value["mid"] = Json::array({true});
  BridgeAnswer ok = answer_for(value);
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.text, R"({"zeta":1,"alpha":{"b":null,"a":"日本"},"mid":[true]})");
  // The length 4 is passed because the literal would otherwise end at its NUL. The byte 0xff is
  // not valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
  BridgeAnswer text = answer_for(Json(std::string("a\0b\xff", 4)));
  EXPECT_EQ(text.text, "\"a\\u0000b\xEF\xBF\xBD\"");
  BridgeAnswer failed = answer_for(engine::error(std::string("git: \0bad\0", 10)));
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "git: \\u0000bad\\u0000");
  EXPECT_EQ(without_nul(std::string("\0", 1)), "\\u0000");
  EXPECT_EQ(without_nul("plain"), "plain");
}

// Text already written as JSON must pass through byte for byte, neither quoted as a string nor
// parsed and written again.
TEST(BridgeAnswerText, SendsAResultWrittenAsTextAsItIs) {
  const std::string page = R"({"start":0,"rows":[{"kind":"equal","left":"a"}]})";
  BridgeAnswer answer = answer_for(engine::prewritten_json(page));
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, page);
  EXPECT_EQ(engine::parsed_result(engine::prewritten_json(page)), Json::parse(page));
  // A binary value of another kind is not taken for text.
  EXPECT_FALSE(engine::prewritten_text(Json::binary({1, 2}, 7)).has_value());
}

}  // namespace
}  // namespace kelvorin::host
