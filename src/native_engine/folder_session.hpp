#pragma once
// A folder comparison as the page sees it: a session that walks and compares
// in the background, reports its counts by events, and then answers pages of
// rows filtered and sorted here, so the page holds only what is on screen.
// While it is open it watches both trees and marks the rows whose files
// changed; "再比較" runs it again from the disk.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "folder_pairing.hpp"
#include "host_services.hpp"
#include "json.hpp"
#include "result.hpp"

namespace kelvorin::engine {

class NativeEngineState;

inline constexpr const char* kFolderStatusEvent = "native-engine://folder-status";
inline constexpr std::size_t kMaxFolderSessions = 8;
inline constexpr std::size_t kMaxRunningFolderComparisons = 2;
inline constexpr std::size_t kMaxChosenFolders = 64;

struct FolderLimits {
  std::size_t max_entries = 1'000'000;     // per side, applied to the pair set
  std::size_t max_watched_folders = 8192;  // per side
  unsigned compare_threads = 8;
};

// A folder the user chose (or named on the command line).
struct ChosenFolder {
  std::string path;
  std::string name;
};

// Both chosen folders, open for one run and for the reads of its rows.
struct FolderRoots {
  int left = -1, right = -1;
  FolderRoots() = default;
  FolderRoots(const FolderRoots&) = delete;
  FolderRoots& operator=(const FolderRoots&) = delete;
  ~FolderRoots();
};

enum class FolderFilter { kAll, kDifferent, kLeftOnly, kRightOnly, kSame, kChanged };

struct FolderSession {
  FolderSession(std::string id, ChosenFolder left, ChosenFolder right, bool follow_links,
                FolderLimits limits);
  ~FolderSession();
  FolderSession(const FolderSession&) = delete;
  FolderSession& operator=(const FolderSession&) = delete;

  const std::string id;
  const ChosenFolder left, right;
  const bool follow_links;
  const FolderLimits limits;

  // Progress of the current run, read without the lock.
  std::atomic<std::uint64_t> listed_left{0}, listed_right{0}, compared{0}, to_compare{0};

  std::mutex mutex;  // guards everything below
  std::uint64_t generation = 0;
  std::string phase = "walking";  // walking, comparing, completed, failed, cancelled
  std::optional<std::string> error;
  std::shared_ptr<const FolderResult> result;
  std::shared_ptr<const FolderRoots> roots;
  std::vector<std::uint32_t> by_path;  // row positions in path_less order
  std::vector<std::uint8_t> changed;   // per row of `result`
  std::uint64_t changed_rows = 0, unlisted_changes = 0;
  // Names the watcher saw that are no row (new, or inside a folder listed as
  // one row); a name counts once, and only a bounded number are remembered.
  std::set<std::string> unlisted;
  std::string watch_notice;
  bool watching = false;
  // Document pairs whose bytes differ are decided by the texts the page
  // extracts from them; these are the ones decided so far in this generation.
  struct DocumentVerdict {
    PairVerdict verdict;
    std::string note;
  };
  std::unordered_map<std::uint32_t, DocumentVerdict> documents;
  std::uint64_t documents_waiting = 0;  // differing document pairs without a verdict
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<std::atomic<bool>> watch_stop;
  // The last filtered view, reused while the page scrolls it.
  struct View {
    std::uint64_t generation = ~0ull;
    FolderFilter filter = FolderFilter::kAll;
    std::string search;
    std::uint64_t changed_rows = ~0ull;
    std::size_t documents = ~std::size_t{0};
    std::shared_ptr<const std::vector<std::uint32_t>> rows;
  } view;
};

// The wire form of a session's state.
Json folder_status_json(FolderSession& session);

// Starts (or restarts) the session's run on a job thread. With `only_marked`
// the rows the watcher marked are decided again, unless a name came or went
// or a marked row is not a pair of files: then both trees are walked again.
Status start_folder_run(NativeEngineState& state, EventSink& events,
                        const std::shared_ptr<FolderSession>& session, bool only_marked = false);

// A page of the listed rows; `search` matches the shown path, case-insensitively.
Json folder_page_json(FolderSession& session, FolderFilter filter, const std::string& search,
                      std::uint64_t start, std::optional<std::uint64_t> limit);
// The position of row `row_id` among the listed rows, or null.
Json find_folder_row(FolderSession& session, FolderFilter filter, const std::string& search,
                     const std::string& path);
// Reads one side of a row as it is on disk now: the text (at most
// `max_bytes`), or the bytes in base64 when `as_bytes`.
Result<Json> read_folder_entry(FolderSession& session, std::uint64_t generation,
                               std::uint64_t row_id, bool left, bool as_bytes,
                               std::uint64_t max_bytes);
// Up to `limit` differing document pairs still waiting for their texts:
// {generation, rows: [{id, path}]}.
Result<Json> folder_documents_json(FolderSession& session, std::uint64_t generation,
                                   std::uint64_t limit);
// Decides a waiting document pair by the texts the page extracted from its
// two files, or records why they could not be extracted (`failure`).
Status decide_folder_document(FolderSession& session, std::uint64_t generation,
                              std::uint64_t row_id, const std::optional<std::string>& left,
                              const std::optional<std::string>& right,
                              const std::optional<std::string>& failure);
Json folder_skips_json(FolderSession& session, std::uint64_t start,
                       std::optional<std::uint64_t> limit);

// Records a folder the user chose (a dialog, the command line, a restored
// tab): {folderId, name, path}. `label` replaces the shown name.
Result<Json> register_chosen_folder(NativeEngineState& state, const std::string& path,
                                    const std::optional<std::string>& label = std::nullopt);

// The limits given to sessions started from now on (tests make them small).
FolderLimits& folder_limits_for_new_sessions();

// The chosen folder's display name: its last component, a trailing slash ignored.
std::string folder_display_name(const std::string& path);

}  // namespace kelvorin::engine
