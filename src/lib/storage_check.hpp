#pragma once
// The page's storage checked before the web engine opens it. The engine,
// finding a database file it cannot read, starts it anew and says nothing,
// and on a read-only folder it opens nothing at all: the user's data is gone
// or hidden without a word. So at start every database file of the data
// folder is checked; a damaged one is copied beside itself
// ("NAME.damaged-YYYYMMDD-HHMMSS") and moved out of the engine's way, and a
// folder that takes no writes is copied to a private temporary folder that
// the engine may write, so that what is on disk is still shown. The page is
// told what happened, once, through the report.

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "command_table.hpp"

namespace kelvorin::host {

struct DamagedFile {
  // "localstorage", "indexeddb" or "other".
  std::string store;
  std::string path;
  // For an IndexedDB file, the upper-case hexadecimal folder name the engine derives
  // from the database name; empty otherwise.
  std::string database;
  // The copies kept of the damaged file and its companions; empty when none could be made.
  std::vector<std::string> kept;
};

struct StorageReport {
  std::string data_dir;
  // Where the engine keeps the page's data this run: `data_dir`, or a temporary
  // copy of it when `read_only`.
  std::string used_dir;
  bool read_only = false;
  std::vector<DamagedFile> damaged;
};

// Checks (and mends) the data folder; `now` names the copies.
StorageReport check_storage(const std::filesystem::path& data_dir, std::time_t now);

// True when the file is an SQLite database that opens and passes SQLite's quick check,
// and its write-ahead log, if any, has a log's header.
bool database_is_sound(const std::filesystem::path& file);

// Removes the private copy a read-only folder was used through; what was done in it is
// not kept, as the page said at start.
void discard_private_copy(const StorageReport& report);

// "native_storage_report": the report of this start, unchanged for the life of the process.
void register_storage_commands(engine::CommandTable& table, const StorageReport& report);

}  // namespace kelvorin::host
