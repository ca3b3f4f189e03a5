#pragma once
// The table of commands the page may call. A command is data: its name, the
// arguments it declares and its handler. Arguments are checked against the
// declaration before the handler runs, so handlers read them without checks.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host_services.hpp"
#include "json.hpp"
#include "result.hpp"

namespace kelvorin::engine {

class NativeEngineState;

enum class ArgType { kString, kBoolean, kInteger, kEnum, kObject };

struct ArgSpec {
  std::string key;
  ArgType type = ArgType::kString;
  bool required = true;
  std::vector<std::string> choices;              // kEnum: the allowed strings
  std::function<bool(const Json&)> object_fits;  // kObject: optional shape check
};

// Read-only view of validated arguments. Absent and null are the same.
class Args {
 public:
  explicit Args(const Json& object) : object_(object) {}
  bool has(const std::string& key) const;
  const std::string& string(const std::string& key) const;
  bool boolean(const std::string& key) const;
  std::uint64_t integer(const std::string& key) const;
  std::optional<std::uint64_t> optional_integer(const std::string& key) const;
  const Json& raw(const std::string& key) const;

 private:
  const Json& object_;
};

struct CommandContext {
  NativeEngineState& state;
  FileDialogs& dialogs;
  EventSink& events;
};

using CommandHandler = std::function<Result<Json>(CommandContext&, const Args&)>;

struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  CommandHandler handler;
};

class CommandTable {
 public:
  // Registering a name twice is a programming error and aborts.
  void add(CommandSpec command);
  bool contains(const std::string& name) const;
  std::vector<std::string> names() const;

  // Runs one call: refuses unknown commands, checks arguments, runs the handler.
  // Never throws; a handler that throws is reported as a failed call.
  Result<Json> call(const std::string& name, const Json& args, CommandContext& context) const;

 private:
  std::map<std::string, CommandSpec> commands_;
};

// The bridge's own messages.
std::string unknown_command_message(const std::string& name);

// Checks `args` against `command`; returns the argument error, if any.
std::optional<std::string> check_arguments(const CommandSpec& command, const Json& args);

// Every command of the program, in one table.
void register_all_commands(CommandTable& table);

}  // namespace kelvorin::engine
