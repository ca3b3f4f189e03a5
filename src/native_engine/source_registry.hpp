#pragma once
// Picking a large text in the native file chooser and keeping its path under
// a source identifier; the page sees only the identifier, name, size and time.

#include <optional>
#include <string>

#include "host_services.hpp"
#include "json.hpp"
#include "native_engine_state.hpp"
#include "result.hpp"

namespace kelvorin::engine {

OpenFileRequest pick_request(const std::string& side);

// The last path component, for display; none for paths such as "/" or "a/..".
std::optional<std::string> file_name_of(const std::string& path);

// Registers what the file chooser answered: the source descriptor, or null
// when the dialog was cancelled.
Result<Json> register_picked_source(NativeEngineState& state, const PickedFile& chosen);

// Registers again the file a restore token stands for, after a restart: the
// descriptor with the file's path (for the user to read), or the error that
// says why it cannot be opened.
Result<Json> reopen_picked_source(NativeEngineState& state, const std::string& token);

}  // namespace kelvorin::engine
