#include "command_table.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>

namespace kelvorin::engine {
namespace {

const Json& null_json() {
  static const Json null_value;
  return null_value;
}

const Json& lookup(const Json& object, const std::string& key) {
  if (!object.is_object()) return null_json();
  auto it = object.find(key);
  return it == object.end() ? null_json() : *it;
}

bool is_non_negative_integer(const Json& v) {
  if (v.is_number_unsigned()) return true;
  if (v.is_number_integer()) return v.get<std::int64_t>() >= 0;
  if (v.is_number_float()) {
    // The page's numbers are doubles; 3.0 is an integer, 3.5 and -1 are not.
    double d = v.get<double>();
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

bool Args::has(const std::string& key) const { return !lookup(object_, key).is_null(); }

const std::string& Args::string(const std::string& key) const {
  return lookup(object_, key).get_ref<const std::string&>();
}

bool Args::boolean(const std::string& key) const { return lookup(object_, key).get<bool>(); }

std::uint64_t Args::integer(const std::string& key) const {
  const Json& v = lookup(object_, key);
  if (v.is_number_float()) return static_cast<std::uint64_t>(v.get<double>());
  return v.get<std::uint64_t>();
}

std::optional<std::uint64_t> Args::optional_integer(const std::string& key) const {
  if (!has(key)) return std::nullopt;
  return integer(key);
}

const Json& Args::raw(const std::string& key) const { return lookup(object_, key); }

std::string unknown_command_message(const std::string& name) {
  return "コマンド " + name + " は許可されていません";
}

std::optional<std::string> check_arguments(const CommandSpec& command, const Json& args) {
  if (!args.is_null() && !args.is_object()) {
    return "コマンド " + command.name + " の引数はオブジェクトで渡してください";
  }
  for (const ArgSpec& arg : command.args) {
    const Json& v = lookup(args, arg.key);
    if (v.is_null()) {
      if (arg.required) return argument_prefix(command.name, arg.key) + " がありません";
      continue;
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
      return argument_prefix(command.name, arg.key) + " は" + type_word(arg.type) +
             "で指定してください";
    }
    if (arg.type == ArgType::kEnum) {
      const auto& s = v.get_ref<const std::string&>();
      bool listed = false;
      std::string list;
      for (const auto& choice : arg.choices) {
        listed = listed || choice == s;
        list += (list.empty() ? "" : ", ") + ("\"" + choice + "\"");
      }
      if (!listed) {
        return argument_prefix(command.name, arg.key) + " は " + list +
               " のいずれかで指定してください";
      }
    }
    if (arg.type == ArgType::kObject && arg.object_fits && !arg.object_fits(v)) {
      return argument_prefix(command.name, arg.key) + " の形式が正しくありません";
    }
  }
  return std::nullopt;
}

void CommandTable::add(CommandSpec command) {
  std::string name = command.name;
  if (!commands_.emplace(name, std::move(command)).second) {
    std::fprintf(stderr, "command registered twice: %s\n", name.c_str());
    std::abort();
  }
}

bool CommandTable::contains(const std::string& name) const { return commands_.count(name) != 0; }

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(commands_.size());
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

Result<Json> CommandTable::call(const std::string& name, const Json& args,
                                CommandContext& context) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) return error(unknown_command_message(name));
  if (auto problem = check_arguments(it->second, args)) return error(*problem);
  static const Json empty_object = Json::object();
  try {
    return it->second.handler(context, Args(args.is_object() ? args : empty_object));
  } catch (const std::exception& e) {
    return error(std::string("内部エラーが発生しました: ") + e.what());
  } catch (...) {
    return error("内部エラーが発生しました");
  }
}

}  // namespace kelvorin::engine
