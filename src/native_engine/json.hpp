#pragma once
// Results are written with their keys in the order the wire form lists them,
// so the engine uses the insertion-ordered JSON type throughout.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::engine {
using Json = nlohmann::ordered_json;

// A result already written as JSON text (a page of rows, written straight
// as text because building the value first cost as much as the rest of the
// read). It travels as a binary value with its own subtype; the bridge sends
// the text as it is and `parsed_result` turns it back into a value.
inline constexpr std::uint8_t kPrewrittenJsonSubtype = 0x4a;

inline Json prewritten_json(std::string text) {
  return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kPrewrittenJsonSubtype);
}

inline std::optional<std::string_view> prewritten_text(const Json& value) {
  if (!value.is_binary() || !value.get_binary().has_subtype() ||
      value.get_binary().subtype() != kPrewrittenJsonSubtype) {
    return std::nullopt;
  }
  const auto& bytes = value.get_binary();
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The value of a result, pre-written text parsed back.
inline Json parsed_result(const Json& value) {
  if (auto text = prewritten_text(value)) return Json::parse(*text);
  return value;
}
}  // namespace kelvorin::engine
