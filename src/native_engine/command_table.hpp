#pragma once
// The table of commands the page may call. A command is data: its name, the
// arguments it declares and its handler. Each command declares a struct of its
// arguments and, key by key, the member each one fills; the table checks the
// page's object against that declaration and hands the handler the filled
// struct, so no handler reads a key, or checks a type, by itself.

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host_services.hpp"
#include "json.hpp"
#include "result.hpp"

namespace kelvorin::engine {

class NativeEngineState;

enum class ArgType { kString, kBoolean, kInteger, kEnum, kObject };

// How a command may hold a worker. Commands that can block for long run in
// classes of their own, which the bridge caps so they never hold every worker.
enum class CommandClass {
  kQuick,    // does its work and answers
  kProcess,  // waits for a child process (git)
  kJobWait,  // waits for a comparison job to stop
};

// One declared key, as the check and its messages see it.
struct ArgSpec {
  std::string key;
  ArgType type = ArgType::kString;
  bool required = true;
  std::vector<std::string> choices;  // kEnum: the allowed strings
};

struct CommandContext {
  NativeEngineState& state;
  FileDialogs& dialogs;
  EventSink& events;
};

// The one answer of a call. It may be given later and from any thread; the
// first answer counts. A call whose every copy of its reply is dropped without
// an answer is answered with the internal error, so no call stays unsettled.
class Reply {
 public:
  explicit Reply(std::function<void(Result<Json>)> deliver);
  void operator()(Result<Json> result) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A declared key of the argument struct `A`: its declaration and how a value
// that passed the declaration's check fills `A`. `read` returns false when an object value
// does not have the shape the command needs.
template <class A>
struct ArgField {
  ArgSpec spec;
  std::function<bool(const Json&, A&)> read;
};

namespace detail {
template <class T>
struct Optional : std::false_type {
  using Value = T;
};
template <class T>
struct Optional<std::optional<T>> : std::true_type {
  using Value = T;
};
template <class M>
using ValueOf = typename Optional<M>::Value;

template <class V>
constexpr ArgType scalar_type() {
  if constexpr (std::same_as<V, std::string>) {
    return ArgType::kString;
  } else if constexpr (std::same_as<V, bool>) {
    return ArgType::kBoolean;
  } else {
    static_assert(std::same_as<V, std::uint64_t>, "arguments are strings, booleans or integers");
    return ArgType::kInteger;
  }
}

// A value that passed the integer check: the page's numbers may be integral doubles.
std::uint64_t integer_of(const Json& v);
}  // namespace detail

// A string, boolean or integer key; a member of type std::optional<...> makes it optional.
template <class A, class M>
ArgField<A> arg(std::string key, M A::*member) {
  using V = detail::ValueOf<M>;
  ArgSpec declared{std::move(key), detail::scalar_type<V>(), !detail::Optional<M>::value, {}};
  return {std::move(declared), [member](const Json& v, A& out) {
            if constexpr (std::same_as<V, std::uint64_t>) {
              out.*member = detail::integer_of(v);
            } else {
              out.*member = v.get<V>();
            }
            return true;
          }};
}

// A string key that must be one of `choices`; the member receives the value paired with it.
template <class A, class M>
ArgField<A> enum_arg(
    std::string key, M A::*member,
    std::type_identity_t<std::vector<std::pair<std::string, detail::ValueOf<M>>>> choices) {
  ArgSpec declared{std::move(key), ArgType::kEnum, !detail::Optional<M>::value, {}};
  for (const auto& choice : choices) declared.choices.push_back(choice.first);
  return {std::move(declared), [member, choices = std::move(choices)](const Json& v, A& out) {
            const auto& s = v.get_ref<const std::string&>();
            for (const auto& [word, value] : choices) {
              if (word == s) {
                out.*member = value;
                return true;
              }
            }
            return false;
          }};
}

// An object key, read once by `parse` (nullopt: the object has not the needed shape).
template <class A, class M>
ArgField<A> object_arg(
    std::string key, M A::*member,
    std::type_identity_t<std::function<std::optional<detail::ValueOf<M>>(const Json&)>> parse) {
  ArgSpec declared{std::move(key), ArgType::kObject, !detail::Optional<M>::value, {}};
  return {std::move(declared), [member, parse = std::move(parse)](const Json& v, A& out) {
            auto value = parse(v);
            if (!value) return false;
            out.*member = std::move(*value);
            return true;
          }};
}

// The type-erased row of the table.
// What a command answers with when it succeeds; the page's schema of the
// result must be of the same kind (the command table file says both).
enum class ResultKind {
  kNull,
  kObject,
  kObjectOrNull,
  kArray,
  kString,
  kStringOrNull,
  kIntegerOrNull
};
// "null", "object", "object|null", "array", "string", "string|null", "integer|null".
const char* result_kind_word(ResultKind kind);

struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  CommandClass command_class = CommandClass::kQuick;
  // Reads the arguments (answering the argument error itself) and runs the handler.
  std::function<void(CommandContext&, const Json& args, const Reply&)> run;
  // Declared with CommandTable::returns; every engine command has one (the
  // table file test requires it).
  std::optional<ResultKind> result;
};

// The bridge's own messages.
std::string unknown_command_message(const std::string& name);

// The argument error of `value` for `spec`, if any (null and absent are the same).
std::optional<std::string> check_argument(const std::string& command, const ArgSpec& spec,
                                          const Json& value);
std::optional<std::string> check_argument_object(const std::string& command, const Json& args);
std::string shape_error(const std::string& command, const std::string& key);
const Json& argument_value(const Json& args, const std::string& key);

// Checks `args` against `fields` and fills an `A`; the argument error otherwise.
template <class A>
Result<A> read_arguments(const std::string& command, const std::vector<ArgField<A>>& fields,
                         const Json& args) {
  if (auto problem = check_argument_object(command, args)) return error(*problem);
  A out{};
  for (const auto& field : fields) {
    const Json& v = argument_value(args, field.spec.key);
    if (auto problem = check_argument(command, field.spec, v)) return error(*problem);
    if (v.is_null()) continue;
    if (!field.read(v, out)) return error(shape_error(command, field.spec.key));
  }
  return out;
}

// A command that answers when its handler returns.
template <class A>
CommandSpec command(std::string name, std::vector<ArgField<A>> fields,
                    std::type_identity_t<std::function<Result<Json>(CommandContext&, A&)>> handler,
                    CommandClass command_class = CommandClass::kQuick) {
  CommandSpec spec{name, {}, command_class, {}};
  for (const auto& f : fields) spec.args.push_back(f.spec);
  spec.run = [name, fields = std::move(fields), handler = std::move(handler)](
                 CommandContext& ctx, const Json& json, const Reply& reply) {
    auto args = read_arguments(name, fields, json);
    if (!args) return reply(error(args.error()));
    reply(handler(ctx, *args));
  };
  return spec;
}

// A command whose handler answers through its reply, possibly later: while it
// waits (for a dialog, say) it holds no worker.
template <class A>
CommandSpec deferred_command(
    std::string name, std::vector<ArgField<A>> fields,
    std::type_identity_t<std::function<void(CommandContext&, A&, Reply)>> handler,
    CommandClass command_class = CommandClass::kQuick) {
  CommandSpec spec{name, {}, command_class, {}};
  for (const auto& f : fields) spec.args.push_back(f.spec);
  spec.run = [name, fields = std::move(fields), handler = std::move(handler)](
                 CommandContext& ctx, const Json& json, const Reply& reply) {
    auto args = read_arguments(name, fields, json);
    if (!args) return reply(error(args.error()));
    handler(ctx, *args, reply);
  };
  return spec;
}

// For commands without arguments.
struct NoArgs {};

class CommandTable {
 public:
  // Registering a name twice is a programming error and aborts.
  void add(CommandSpec command);
  // Declares the result kind of a command just added; a name not added is a
  // programming error and aborts.
  void returns(const std::string& name, ResultKind kind);
  bool contains(const std::string& name) const;
  std::vector<std::string> names() const;
  // Every row, by name: what the page's table of commands must agree with.
  std::vector<const CommandSpec*> rows() const;
  // kQuick for names not in the table.
  CommandClass command_class(const std::string& name) const;

  // Runs one call: refuses unknown commands, checks arguments, runs the
  // handler; `reply` gets the answer exactly once, now or later. Never throws;
  // a handler that throws before it answered is reported as a failed call.
  void start(const std::string& name, const Json& args, CommandContext& context, Reply reply) const;

  // `start`, then waits for the answer (tests, benchmarks and other callers
  // off the thread a deferred answer may need).
  Result<Json> call(const std::string& name, const Json& args, CommandContext& context) const;

 private:
  std::map<std::string, CommandSpec> commands_;
};

// Every command of the program, in one table.
void register_all_commands(CommandTable& table);

}  // namespace kelvorin::engine
