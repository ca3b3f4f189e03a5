#pragma once
// Saving the page's text back to a file the user chose. The page names the
// file only by the identifier it was handed with it, never by a path, so a
// page can write nowhere the user did not pick. A save writes the file's own
// encoding and byte-order mark, beside it and renamed into place, and stops
// when the file changed on disk since the page read it.

#include <cstdint>
#include <optional>
#include <string>

#include "json.hpp"
#include "native_engine_state.hpp"
#include "result.hpp"
#include "text_encoding.hpp"

namespace kelvorin::engine {

// Registers an absolute path; none when the store is full (the file can then
// still be compared, only not saved back).
std::optional<std::string> register_chosen_file(NativeEngineState& state, const std::string& path);

// The file's bytes, up to `cap`, remembered as what the page holds now.
Result<std::string> read_chosen_file(NativeEngineState& state, const std::string& file_id,
                                     std::uint64_t cap);

// The same read for a file that is not in the store.
Result<std::string> read_whole_file(const std::string& path, std::uint64_t cap);

// {present, changed}: whether the file on disk is still what was read.
Result<Json> chosen_file_status(NativeEngineState& state, const std::string& file_id);

struct SaveBack {
  std::string text;                      // UTF-8, line endings as they are to be written
  bool overwrite = false;                // the user chose to replace a file that changed on disk
  std::optional<TextEncoding> encoding;  // none: the file's own
};

// {status: "saved", size, modifiedMs} or {status: "conflict", reason:
// "changed" | "missing"}; an error when nothing could be written.
Result<Json> save_chosen_file(NativeEngineState& state, const std::string& file_id,
                              const SaveBack& save);

// Writes to `path` (from the host's save dialog) in the encoding of `like`
// (a chosen file) or UTF-8, and registers the new file: {fileId, name, path,
// size, modifiedMs, encoding}.
Result<Json> save_chosen_file_as(NativeEngineState& state, const std::string& path,
                                 const std::optional<std::string>& like, const SaveBack& save);

std::optional<std::string> chosen_file_path(NativeEngineState& state, const std::string& file_id);

void release_chosen_file(NativeEngineState& state, const std::string& file_id);

inline constexpr const char* kUnknownChosenFile =
    "このファイルはもう保存先として使えません。ファイルを開き直してください";

}  // namespace kelvorin::engine
