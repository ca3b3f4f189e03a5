/*
 * Takes one call from the page through parsing, lookup, the worker pool and the final answer.
 * dispatch() refuses a bad call on the caller's own thread; an accepted one goes to the pool in
 * the lane of its command class. Whatever the command returns passes through answer_for, so
 * refusals and results reach the page in the same form.
 */
#include "command_dispatch.hpp"

#include <memory>
#include <utility>

namespace kelvorin::host {
namespace {

constexpr const char* kMalformedCall = "ネイティブコマンドの呼び出し形式が正しくありません";

std::size_t class_index(engine::CommandClass c) { return static_cast<std::size_t>(c); }

// One slot per command class; a class not set here keeps 0, which means no limit. With the
// defaults, 3 process and 2 waiting commands can hold 5 of 8 workers, leaving 3.
std::vector<std::size_t> limits_of(const PoolShape& shape) {
  std::vector<std::size_t> limits(3, 0);
  limits[class_index(engine::CommandClass::kProcess)] = shape.process_limit;
  limits[class_index(engine::CommandClass::kJobWait)] = shape.job_wait_limit;
  return limits;
}

}  // namespace

std::string without_nul(std::string text) {
  static constexpr std::string_view kEscape = "\\u0000";
  // The search resumes after the six characters just written, so one NUL between two letters turns
  // 3 bytes into 8.
  for (std::size_t at = text.find('\0'); at != std::string::npos;
       at = text.find('\0', at + kEscape.size())) {
    text.replace(at, 1, kEscape);
  }
  return text;
}

BridgeAnswer answer_for(const engine::Result<engine::Json>& result) {
  if (!result.ok()) return {false, without_nul(result.error())};
  if (auto text = engine::prewritten_text(result.value())) return {true, std::string(*text)};
  // Written on the worker, not on the UI thread; text the engine could not
  // encode as UTF-8 becomes U+FFFD instead of failing the call.
  return {true, result.value().dump(-1, ' ', false, engine::Json::error_handler_t::replace)};
}

CommandDispatcher::CommandDispatcher(const engine::CommandTable& table,
                                     engine::CommandContext context, PoolShape shape)
    : table_(table), context_(context), pool_(shape.threads, limits_of(shape)) {}

void CommandDispatcher::post(std::function<void()> task) {
  pool_.submit(std::move(task), class_index(engine::CommandClass::kQuick));
}

void CommandDispatcher::dispatch(std::string_view message,
                                 std::function<void(BridgeAnswer)> answer) {
  // With exceptions off, unreadable text yields a discarded value, which fails the is_object()
  // test below.
  engine::Json call = engine::Json::parse(message, nullptr, false);
  if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
    answer(answer_for(engine::error(kMalformedCall)));
    return;
  }
  std::string name = call["command"].get<std::string>();
  engine::Json args = call.contains("args") ? std::move(call["args"]) : engine::Json(nullptr);
  if (!table_.contains(name)) {
    answer(answer_for(engine::error(engine::unknown_command_message(name))));
    return;
  }
  // Shared, so that the callback lives on in the reply when a command completes after its pool
  // task has returned.
  auto deliver = std::make_shared<std::function<void(BridgeAnswer)>>(std::move(answer));
  const auto lane = class_index(table_.command_class(name));
  pool_.submit(
      [this, name = std::move(name), args = std::move(args), deliver] {
        table_.start(name, args, context_, engine::Reply([deliver](engine::Result<engine::Json> r) {
                       (*deliver)(answer_for(r));
                     }));
      },
      lane);
}

}  // namespace kelvorin::host
