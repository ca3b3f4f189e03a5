#pragma once
// Bringing the two sides of a folder comparison together: copying entries
// across and moving them to the trash, and undoing that. Every step works
// from descriptors of the two chosen folders downwards, never following a
// link, so nothing outside them is read as a folder or written. An entry is
// acted on only while it is as the comparison and the plan the user
// confirmed saw it; a replaced entry goes to the trash first, and a copy is
// built beside its place and renamed into it, so undo can restore both sides.

#include <cstdint>
#include <string>
#include <vector>

#include "folder_session.hpp"
#include "folder_trash.hpp"
#include "json.hpp"
#include "result.hpp"

namespace kelvorin::engine {

// kSaveMerge: a merge result written over the right file of a pair.
enum class SyncAction { kCopyRight, kCopyLeft, kTrashLeft, kTrashRight, kTrashBoth, kSaveMerge };
const char* sync_action_word(SyncAction action);

// One entry as seen on disk, to tell later whether it changed.
struct EntryState {
  bool exists = false;
  WalkKind kind = WalkKind::kFile;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t inode = 0;
  bool hashed = false;  // files small enough to read whole
  std::uint64_t hash = 0;
  bool operator==(const EntryState&) const = default;
};

enum class SyncOp { kCreate, kReplace, kRemove };

struct SyncStep {
  std::uint64_t row_id = 0;
  std::string path;      // relative, the row's own bytes
  bool on_left = false;  // the side written or removed
  SyncOp op = SyncOp::kCreate;
  WalkKind kind = WalkKind::kFile;  // of what is copied or removed
  std::uint64_t bytes = 0, files = 0;
  std::uint64_t replaced_bytes = 0;
  EntryState source, target;
};

struct SyncPlan {
  std::string id;
  std::uint64_t generation = 0;
  SyncAction action = SyncAction::kCopyRight;
  std::vector<SyncStep> steps;
  std::vector<std::pair<std::string, std::string>> refused;  // path, why
};

// What undo needs of one entry an action made or moved.
struct SyncTrace {
  std::string path;
  bool on_left = false;
  bool created = false;           // else moved to the trash
  std::vector<std::string> made;  // folders made above it for it, outermost first
  EntryState left_as;             // as the action left it (created entries)
  std::vector<std::pair<std::string, EntryState>> tree;  // a created folder's contents
  TrashedEntry trashed;
};

struct SyncRecord {
  std::string id;
  std::int64_t time_ms = 0;
  SyncAction action = SyncAction::kCopyRight;
  std::vector<std::string> done;
  std::vector<std::pair<std::string, std::string>> not_done;
  std::vector<SyncTrace> traces;  // in the order they happened
  bool undone = false;
  std::vector<std::string> undo_done;
  std::vector<std::pair<std::string, std::string>> undo_not_done;
};

// What would happen to the rows; rows that cannot take the action are refused.
Result<SyncPlan> plan_folder_sync(FolderSession& session, std::uint64_t generation,
                                  SyncAction action, const std::vector<std::uint64_t>& rows);
// Runs the plan entry by entry; each checks itself again first.
Result<SyncRecord> run_folder_sync(FolderSession& session, const SyncPlan& plan);
// Writes `text` over the right file of the pair `row_id`, as a copy is
// written: beside it, the old file to the trash, then renamed in; refused
// when the file changed since the comparison. Undo brings the old one back.
Result<SyncRecord> save_folder_merge(FolderSession& session, std::uint64_t generation,
                                     std::uint64_t row_id, const std::string& text);
// Undoes `record` (the latest action), entry by entry in reverse.
void undo_folder_sync(FolderSession& session, SyncRecord& record);

Json sync_plan_json(const SyncPlan& plan);
Json sync_record_json(const SyncRecord& record);

}  // namespace kelvorin::engine
