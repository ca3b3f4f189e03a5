#pragma once
// Results are written with their keys in the order the wire form lists them,
// so the engine uses the insertion-ordered JSON type throughout.

#include <nlohmann/json.hpp>

namespace kelvorin::engine {
using Json = nlohmann::ordered_json;
}
