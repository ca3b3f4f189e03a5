#pragma once
// What the native benchmarks share: the smoke size and the text the bridge sends.

#include <cstdlib>
#include <cstring>
#include <string>

#include "json.hpp"

namespace kelvorin::engine {

// KELVORIN_BENCH_SMOKE=1 runs every benchmark once at a tiny size, so that a
// broken one fails the test run; its figures then say nothing.
inline bool bench_smoke() {
  const char* value = std::getenv("KELVORIN_BENCH_SMOKE");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// What the bridge sends for a result: a pre-written page as its text, any
// other value serialised (answer_for in the host's command dispatch).
inline std::string bridge_text(const Json& value) {
  if (auto text = prewritten_text(value)) return std::string(*text);
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kelvorin::engine
