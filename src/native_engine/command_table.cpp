/*
 * Looks a call up by name, runs its row and carries the answer back through a Reply.
 * CommandTable::start gives the row the raw arguments and the reply, and the row's run uses the
 * checks defined here before its handler sees a value. Copies of one Reply share a state whose
 * mutex decides which answer came first. A command has to be added before its result kind is
 * declared. The map has no lock of its own, so registration must be finished before calls run on
 * several threads.
 */
#include "command_table.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <limits>

namespace kelvorin::engine {
namespace {

constexpr const char* kInternalError = "内部エラーが発生しました";

// A function-local static, so argument_value can return a reference that stays valid after the
// call even when the key is absent.
const Json& null_json() {
  static const Json null_value;
  return null_value;
}

bool is_non_negative_integer(const Json& v) {
  if (v.is_number_unsigned()) return true;
  if (v.is_number_integer()) return v.get<std::int64_t>() >= 0;
  if (v.is_number_float()) {
    // The page's numbers are doubles; 3.0 is an integer, 3.5 and -1 are not.
    double d = v.get<double>();
    // The finite test comes first and rejects NaN and infinity. The upper bound is about 2^63,
    // half the unsigned range, which keeps the later cast in integer_of within what std::uint64_t
    // can hold.
    return std::isfinite(d) && d >= 0 && std::floor(d) == d &&
           d <= static_cast<double>(std::numeric_limits<std::uint64_t>::max() / 2);
  }
  return false;
}

const char* type_word(ArgType type) {
  switch (type) {
    case ArgType::kString:
    case ArgType::kEnum:
      return "文字列";
    case ArgType::kBoolean:
      return "真偽値";
    case ArgType::kInteger:
      return "0 以上の整数";
    case ArgType::kObject:
      return "オブジェクト";
  }
  return "";
}

std::string argument_prefix(const std::string& command, const std::string& key) {
  return "コマンド " + command + " の引数 " + key;
}

}  // namespace

namespace detail {
// Call this only on a value that passed is_non_negative_integer: casting a negative or too large
// double to an unsigned integer is undefined.
std::uint64_t integer_of(const Json& v) {
  if (v.is_number_float()) return static_cast<std::uint64_t>(v.get<double>());
  return v.get<std::uint64_t>();
}
}  // namespace detail

struct Reply::State {
  std::mutex mutex;
  std::function<void(Result<Json>)> deliver;
  bool answered = false;

  // Runs when the last copy of the Reply is gone, so no other thread can still reach the state and
  // the mutex is not needed.
  ~State() {
    if (!answered && deliver) deliver(error(kInternalError));
  }
};

Reply::Reply(std::function<void(Result<Json>)> deliver) : state_(std::make_shared<State>()) {
  state_->deliver = std::move(deliver);
}

void Reply::operator()(Result<Json> result) const {
  std::function<void(Result<Json>)> deliver;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->answered) return;
    state_->answered = true;
    // The callback is moved out under the lock but called after it is released. A callback that
    // asks answered() or replies again therefore does not deadlock on the mutex, and its captures
    // are freed once it has run.
    deliver = std::move(state_->deliver);
  }
  deliver(std::move(result));
}

bool Reply::answered() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->answered;
}

const Json& argument_value(const Json& args, const std::string& key) {
  if (!args.is_object()) return null_json();
  auto it = args.find(key);
  return it == args.end() ? null_json() : *it;
}

std::string unknown_command_message(const std::string& name) {
  return "コマンド " + name + " は許可されていません";
}

std::optional<std::string> check_argument_object(const std::string& command, const Json& args) {
  if (!args.is_null() && !args.is_object()) {
    return "コマンド " + command + " の引数はオブジェクトで渡してください";
  }
  return std::nullopt;
}

std::string shape_error(const std::string& command, const std::string& key) {
  return argument_prefix(command, key) + " の形式が正しくありません";
}

std::optional<std::string> check_argument(const std::string& command, const ArgSpec& arg,
                                          const Json& v) {
  // Null stands for an absent key, so an optional argument sent as null passes here, and
  // read_arguments then leaves its member at the default.
  if (v.is_null()) {
    if (arg.required) return argument_prefix(command, arg.key) + " がありません";
    return std::nullopt;
  }
  bool fits = false;
  switch (arg.type) {
    case ArgType::kString:
    case ArgType::kEnum:
      fits = v.is_string();
      break;
    case ArgType::kBoolean:
      fits = v.is_boolean();
      break;
    case ArgType::kInteger:
      fits = is_non_negative_integer(v);
      break;
    case ArgType::kObject:
      fits = v.is_object();
      break;
  }
  if (!fits) {
    return argument_prefix(command, arg.key) + " は" + type_word(arg.type) + "で指定してください";
  }
  if (arg.type == ArgType::kEnum) {
    const auto& s = v.get_ref<const std::string&>();
    bool listed = false;
    std::string list;
    // One pass both looks for the word and builds the list for the message: choices a and b give
    // "a", "b" in quotes, separated by a comma.
    for (const auto& choice : arg.choices) {
      listed = listed || choice == s;
      list += (list.empty() ? "" : ", ") + ("\"" + choice + "\"");
    }
    if (!listed) {
      return argument_prefix(command, arg.key) + " は " + list + " のいずれかで指定してください";
    }
  }
  return std::nullopt;
}

void CommandTable::add(CommandSpec command) {
  // The name is copied first because the command is moved into the map, and the message below
  // still needs it.
  std::string name = command.name;
  if (!commands_.emplace(name, std::move(command)).second) {
    std::fprintf(stderr, "command registered twice: %s\n", name.c_str());
    std::abort();
  }
}

void CommandTable::returns(const std::string& name, ResultKind kind) {
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    std::fprintf(stderr, "result kind declared for an unknown command: %s\n", name.c_str());
    std::abort();
  }
  it->second.result = kind;
}

bool CommandTable::contains(const std::string& name) const { return commands_.count(name) != 0; }

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(commands_.size());
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

std::vector<const CommandSpec*> CommandTable::rows() const {
  std::vector<const CommandSpec*> out;
  out.reserve(commands_.size());
  // The pointers lead into the map's own nodes, so later additions leave them valid, but they must
  // not outlive the table.
  for (const auto& [_, spec] : commands_) out.push_back(&spec);
  return out;
}

CommandClass CommandTable::command_class(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? CommandClass::kQuick : it->second.command_class;
}

void CommandTable::start(const std::string& name, const Json& args, CommandContext& context,
                         Reply reply) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) return reply(error(unknown_command_message(name)));
  try {
    // The row gets the reply by reference and this function keeps its own copy, so the catch
    // blocks can still answer. If the handler answered before it threw, that second answer is
    // dropped by Reply.
    it->second.run(context, args, reply);
  } catch (const std::exception& e) {
    reply(error(std::string(kInternalError) + ": " + e.what()));
  } catch (...) {
    reply(error(kInternalError));
  }
}

Result<Json> CommandTable::call(const std::string& name, const Json& args,
                                CommandContext& context) const {
  // The promise is shared because std::function needs a callable that can be copied. The wait
  // below has no timeout, so calling this on the thread that must produce the answer would block
  // forever.
  auto answer = std::make_shared<std::promise<Result<Json>>>();
  auto future = answer->get_future();
  start(name, args, context,
        Reply([answer](Result<Json> result) { answer->set_value(std::move(result)); }));
  return future.get();
}

const char* result_kind_word(ResultKind kind) {
  switch (kind) {
    case ResultKind::kNull:
      return "null";
    case ResultKind::kObject:
      return "object";
    case ResultKind::kObjectOrNull:
      return "object|null";
    case ResultKind::kArray:
      return "array";
    case ResultKind::kString:
      return "string";
    case ResultKind::kStringOrNull:
      return "string|null";
    case ResultKind::kIntegerOrNull:
      return "integer|null";
  }
  return "null";
}

}  // namespace kelvorin::engine
