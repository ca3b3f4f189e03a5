#pragma once
// Pages of rows written straight as JSON text. A page of 2000 rows is read
// on every scroll, and building a JSON value first cost as much as the rest
// of the read; the text is byte for byte what serialising page_json()'s value
// gives, with ill-formed UTF-8 (which decoded texts never hold) replaced by
// U+FFFD the same way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result_session.hpp"

namespace kelvorin::engine {

std::string page_json_text(const ResultSession& session, Layout layout, std::uint64_t start,
                           std::optional<std::uint64_t> limit);

// `text` as a JSON string, quotes included, UTF-8 kept as it is.
void append_json_string(std::string& out, std::string_view text);

}  // namespace kelvorin::engine
