/*
 * Carries a command-line launch through to its exit status. submit turns the options into a JSON
 * record and queues its id, take hands the record to the page, and read_file serves the contents
 * of the files it lists. report, save_merge or close_all then ends the request through finish,
 * which passes the status to the done callback. One mutex guards the request map, the queue and
 * the counter. A request goes from queued to taken to opened, and read_file answers only between
 * the last two.
 */
#include "launch_board.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "atomic_file.hpp"
#include "chosen_files.hpp"
#include "folder_session.hpp"
#include "source_registry.hpp"
#include "text_encoder.hpp"
#include "text_encoding.hpp"

namespace kelvorin::host {
namespace {

using engine::error;
using engine::Json;

constexpr const char* kUnknownRequest = "コマンドラインの比較が見つかりません";

// "/a/b.txt" gives "b.txt"; a name without a slash comes back whole, and a path ending in a slash
// gives "".
std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the last dot counts: "A.TAR.GZ" gives "gz" and ".png" gives "png". A name without a dot
// gives "", which is_text_name takes as text.
std::string extension_of(const std::string& name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot + 1);
  // tolower is undefined for negative values other than EOF, and the bytes of a Japanese name are
  // negative where char is signed, hence the unsigned char.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The kinds the page reads other than as text (its intake decides by the same extensions).
bool is_text_name(const std::string& name) {
  static const std::set<std::string> kOther = {
      "png", "jpg", "jpeg", "gif",  "webp", "bmp",  "xlsx", "xls", "mp3", "wav", "ogg", "flac",
      "m4a", "aac", "opus", "weba", "mp4",  "webm", "mov",  "mkv", "m4v", "ogv", "pdf", "docx"};
  return kOther.count(extension_of(name)) == 0;
}

// Whole milliseconds since 1970: 1700000000 s and 500000000 ns give 1700000000500. An earlier time
// comes out negative and is sent as null.
Json modified_of(const struct stat& st) {
  const long long ms =
      static_cast<long long>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return ms >= 0 ? Json(ms) : Json(nullptr);
}

std::string os_error() { return std::strerror(errno); }

// A file that holds only ASCII reads the same in every encoding here, so it
// says nothing about which one the merge result should be written in.
bool tells_its_encoding(std::string_view bytes, const engine::EncodingGuess& guess) {
  // A byte-order mark settles the matter even when the text itself is all ASCII.
  if (guess.encoding != engine::TextEncoding::kUtf8 || guess.bom_length > 0) return true;
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

engine::Result<std::string> encode_merge_output(const std::string& text,
                                                const std::vector<std::string>& inputs,
                                                const std::string& output_name) {
  // The merge result goes where git expects the file it merged, so it keeps
  // the inputs' encoding and byte-order mark: the first input (local, then
  // remote, then base) whose bytes tell one decides. Their bytes also lend
  // the lines that did not change their exact form in the Japanese encodings.
  engine::EncodeTarget target;
  std::string original;
  bool decided = false;
  // The flag keeps the first input that decides: if local is plain ASCII, remote is in a Japanese
  // encoding and base is UTF-8 with kanji, remote's encoding is used.
  for (const std::string& bytes : inputs) {
    const engine::EncodingGuess guess = engine::detect_encoding(bytes);
    if (!decided && tells_its_encoding(bytes, guess)) {
      decided = true;
      target.encoding = guess.encoding;
      target.utf8_bom = guess.encoding == engine::TextEncoding::kUtf8 && guess.bom_length > 0;
    }
  }
  // Bytes valid in no encoding were shown with stand-ins; UTF-8 is all that
  // can be written for them, as before.
  if (target.encoding == engine::TextEncoding::kBytes) target = engine::EncodeTarget{};
  for (const std::string& bytes : inputs) {
    // Inputs in another encoding are left out, since their bytes would stand for other characters
    // in the target.
    if (engine::detect_encoding(bytes).encoding != target.encoding) continue;
    original += bytes;
    // Without this newline the last line of one input would run into the first line of the next:
    // "a" followed by "b" would become the single line "ab".
    if (!bytes.empty() && bytes.back() != '\n') original += '\n';
  }
  return engine::encode_text(text, target, original, output_name,
                             "文字を直してから保存してください");
}

engine::Status write_merge_output(const std::string& path, const std::string& text) {
  const auto failed = engine::write_file_atomically(path, text);
  if (!failed) return engine::ok_status();
  const std::string reason = failed->os_message();
  switch (failed->step) {
    case engine::AtomicStep::kOpenFolder:
    case engine::AtomicStep::kCreate:
      return error("保存用の一時ファイルを作成できませんでした: " + reason);
    case engine::AtomicStep::kSetMode:
      return error("保存用の一時ファイルの権限を設定できませんでした: " + reason);
    case engine::AtomicStep::kSync:
      return error("マージ結果をディスクに書き込めませんでした: " + reason);
    case engine::AtomicStep::kRename:
      return error("マージ結果の保存に失敗しました: " + reason);
    case engine::AtomicStep::kReadSource:
    case engine::AtomicStep::kWrite:
    case engine::AtomicStep::kSetTime:
      break;
  }
  return error("マージ結果を書き込めませんでした: " + reason);
}

LaunchBoard::LaunchBoard(engine::NativeEngineState& state, LaunchLimits limits)
    : state_(state), limits_(limits) {}

// Describes one side for the page and, when the page itself is to read the file, adds it to the
// request. The source is "empty" for /dev/null, "native" for a large text where allowed, and
// "page" for the rest; only a "page" side gets an index for read_file.
engine::Result<Json> LaunchBoard::file_side(Request& r, const std::string& path,
                                            const std::optional<std::string>& label,
                                            bool allow_native) {
  Json side = Json::object();
  const std::string file_name = base_name(path);
  side["name"] = label && !label->empty() ? *label : file_name;
  // The file's own name decides how it is read, whatever it is shown as.
  side["fileName"] = file_name;
  if (path == "/dev/null") {
    side["source"] = "empty";
    side["size"] = 0;
    side["modifiedMs"] = nullptr;
    return side;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return error("ファイルを開けません: " + path + " (" + os_error() + ")");
  if (!S_ISREG(st.st_mode)) return error("通常のファイルではありません: " + path);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  side["size"] = size;
  side["modifiedMs"] = modified_of(st);
  // With the default limit a text of exactly 20971520 bytes still goes to the page and one byte
  // more goes to the native engine. Names that are not text stay with the page at any size.
  if (allow_native && is_text_name(file_name) && size > limits_.page_text_bytes) {
    // Too large for the page: the native engine holds it, as if the user had picked it.
    auto source = engine::register_picked_source(state_, std::optional<std::string>(path));
    if (!source) return error(source.error());
    side["source"] = "native";
    side["nativeSource"] = std::move(*source);
    return side;
  }
  side["source"] = "page";
  // This is the position the pushes below will fill, so it is taken before them. The three vectors
  // must grow together, because read_file looks up all of them with this one index.
  side["index"] = r.files.size();
  // The page may save its edits back to this file, by this identifier only.
  auto file_id = engine::register_chosen_file(state_, path);
  side["fileId"] = file_id ? Json(*file_id) : Json(nullptr);
  r.files.push_back(path);
  r.file_ids.push_back(file_id.value_or(""));
  r.caps.push_back(limits_.page_file_bytes);
  return side;
}

// Nothing enters the map or the queue until the record is complete, so a failed submit leaves only
// a used number behind: if launch-1 fails, the next is launch-2. Paths are indexed without a
// check, so the options must hold three for a merge, two for a comparison and one for a single
// file.
engine::Result<std::string> LaunchBoard::submit(const LaunchOptions& options) {
  Request r;
  r.options = options;
  Json record = Json::object();
  std::string id;
  {
    std::lock_guard lock(mutex_);
    id = "launch-" + std::to_string(++counter_);
  }
  record["requestId"] = id;
  record["wait"] = options.wait;
  if (options.action == LaunchAction::kMerge) {
    record["mode"] = "merge";
    // Passing false keeps large texts away from the native engine, so each real file of the merge
    // lands in r.files, where save_merge looks for its inputs.
    auto local = file_side(r, options.paths[0], options.label_left, false);
    if (!local) return error(local.error());
    auto base = file_side(r, options.paths[1], std::nullopt, false);
    if (!base) return error(base.error());
    auto remote = file_side(r, options.paths[2], options.label_right, false);
    if (!remote) return error(remote.error());
    record["left"] = std::move(*local);
    record["base"] = std::move(*base);
    record["right"] = std::move(*remote);
    record["outputName"] = base_name(options.output);
  } else if (options.action == LaunchAction::kCompare && options.kind == PathKind::kFolder) {
    // The engine reads both folders by path; the page learns only their identifiers.
    record["mode"] = "folders";
    auto left = engine::register_chosen_folder(state_, options.paths[0], options.label_left);
    if (!left) return error(left.error());
    auto right = engine::register_chosen_folder(state_, options.paths[1], options.label_right);
    if (!right) return error(right.error());
    record["left"] = std::move(*left);
    record["right"] = std::move(*right);
    // git's folder comparison links the working tree's files into its
    // folders, so a comparison from the command line reads through links.
    record["followLinks"] = true;
  } else if (options.action == LaunchAction::kOpenOne) {
    record["mode"] = "single";
    auto left = file_side(r, options.paths[0], options.label_left, true);
    if (!left) return error(left.error());
    record["left"] = std::move(*left);
  } else if (options.action == LaunchAction::kOpenLink) {
    record["mode"] = "link";
    record["link"] = options.link;
  } else if (options.action == LaunchAction::kCompare) {
    record["mode"] = "files";
    auto left = file_side(r, options.paths[0], options.label_left, true);
    if (!left) return error(left.error());
    auto right = file_side(r, options.paths[1], options.label_right, true);
    if (!right) return error(right.error());
    record["left"] = std::move(*left);
    record["right"] = std::move(*right);
  } else {
    return error("比較するファイルが指定されていません");
  }
  r.record = std::move(record);
  {
    std::lock_guard lock(mutex_);
    // Both entries appear under one lock, so take cannot meet an id whose request is not stored
    // yet.
    requests_.emplace(id, std::move(r));
    queue_.push_back(id);
  }
  // Called after unlocking, because a callback that goes straight on to take would lock the same
  // mutex again and hang.
  if (pending_) pending_();
  return id;
}

// Hands out the oldest waiting request, or null when there is none. The id leaves the queue here,
// so no record is given twice.
Json LaunchBoard::take() {
  std::lock_guard lock(mutex_);
  while (!queue_.empty()) {
    const std::string id = queue_.front();
    queue_.pop_front();
    auto it = requests_.find(id);
    // finish erases from the map but not from the queue, so an id can outlive its request, for
    // instance after close_all.
    if (it == requests_.end()) continue;
    it->second.taken = true;
    return it->second.record;
  }
  return Json(nullptr);
}

// Copies what it needs under the lock and reads the disk without it, so a large file does not hold
// up the other commands.
engine::Result<Json> LaunchBoard::read_file(const std::string& request_id, std::uint64_t index) {
  std::string path, file_id;
  std::uint64_t cap = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(request_id);
    // Only while the page is still opening the tab: afterwards it holds what it needs.
    if (it == requests_.end() || !it->second.taken || it->second.opened) {
      return error(kUnknownRequest);
    }
    if (index >= it->second.files.size())
      return error("コマンドラインで指定されていないファイルです");
    path = it->second.files[index];
    file_id = it->second.file_ids[index];
    cap = it->second.caps[index];
  }
  // Read through the saved-file store, which remembers what the page got, so
  // that a save can tell whether the file changed on disk in between.
  auto bytes = file_id.empty() ? engine::read_whole_file(path, cap)
                               : engine::read_chosen_file(state_, file_id, cap);
  if (!bytes) return error(bytes.error());
  return Json{{"data", base64_encode(*bytes)}};
}

// The one way a request ends. Whoever erases the entry makes the callback; a later caller finds
// nothing to erase and returns, so a launch gets one status even when a save and a closing window
// meet.
void LaunchBoard::finish(const std::string& id, int status, const std::string& message) {
  {
    std::lock_guard lock(mutex_);
    if (requests_.erase(id) == 0) return;
  }
  if (done_) done_(id, status, message);
}

// Turns the page's outcome into an exit status. A refusal gives 1. Opening ends a plain comparison
// with 0 at once, while a merge or a waiting launch stays open until a later call ends it. Closing
// gives 1 for a merge and 0 for the rest.
engine::Result<Json> LaunchBoard::report(const std::string& request_id, const std::string& outcome,
                                         const std::string& message) {
  bool wait = false, merge = false;
  {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(request_id);
    // A request that has already ended is no error: once save_merge has finished a merge with 0,
    // the report that its tab closed stops here and cannot turn the status into 1.
    if (it == requests_.end() || !it->second.taken) return Json(nullptr);
    wait = it->second.options.wait;
    merge = it->second.options.action == LaunchAction::kMerge;
    if (outcome == "opened") it->second.opened = true;
  }
  if (outcome == "refused") {
    finish(request_id, 1, message);
  } else if (outcome == "opened") {
    if (!wait && !merge) finish(request_id, 0);
  } else {  // "closed": a merge closed without saving failed
    finish(request_id, merge ? 1 : 0);
  }
  return Json(nullptr);
}

// Encodes and writes the page's text, then ends the merge with 0. Every error returns before
// finish, so the request stays and the page can try again.
engine::Result<Json> LaunchBoard::save_merge(const std::string& request_id,
                                             const std::string& text) {
  std::string output;
  std::vector<std::string> inputs;
  {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(request_id);
    if (it == requests_.end() || it->second.options.action != LaunchAction::kMerge) {
      return error(kUnknownRequest);
    }
    output = it->second.options.output;
    // Local, remote, base: the order in which they decide the encoding.
    const auto& files = it->second.files;
    // submit added local, base and remote as 0, 1 and 2.
    if (files.size() == 3) inputs = {files[0], files[2], files[1]};
  }
  std::vector<std::string> bytes;
  for (const std::string& path : inputs) {
    auto read = engine::read_whole_file(path, limits_.page_file_bytes);
    if (read) bytes.push_back(std::move(*read));
  }
  auto encoded = encode_merge_output(text, bytes, base_name(output));
  if (!encoded) return error(encoded.error());
  auto written = write_merge_output(output, *encoded);
  if (!written) return error(written.error());
  finish(request_id, 0);
  return Json(nullptr);
}

void LaunchBoard::close_all() {
  std::vector<std::pair<std::string, int>> open;
  {
    std::lock_guard lock(mutex_);
    // finish locks this mutex and erases from this map, so the ids are gathered first and ended
    // once the lock is gone.
    for (const auto& [id, r] : requests_) {
      const bool merge = r.options.action == LaunchAction::kMerge;
      // Groups as (merge || !opened) ? 1 : 0, so a merge still in the map gives 1 even if its tab
      // was shown.
      open.emplace_back(id, merge || !r.opened ? 1 : 0);
    }
  }
  for (const auto& [id, status] : open) finish(id, status);
}

namespace {
struct RequestArgs {
  std::string requestId;
};
struct ReadArgs {
  std::string requestId;
  std::uint64_t index = 0;
};
struct ReportArgs {
  std::string requestId;
  std::string outcome;
  std::optional<std::string> message;
};
struct SaveArgs {
  std::string requestId;
  std::string text;
};
}  // namespace

// The handlers hold a reference to the board, so it must outlive the table.
void register_launch_commands(engine::CommandTable& table, LaunchBoard& board) {
  using engine::arg;
  using engine::command;
  using engine::enum_arg;
  table.add(command<engine::NoArgs>("launch_take_request", {},
                                    [&board](engine::CommandContext&, engine::NoArgs&) {
                                      return engine::Result<Json>(board.take());
                                    }));
  table.add(command<ReadArgs>(
      "launch_read_file", {arg("requestId", &ReadArgs::requestId), arg("index", &ReadArgs::index)},
      [&board](engine::CommandContext&, ReadArgs& a) {
        return board.read_file(a.requestId, a.index);
      }));
  // report takes whatever is neither "refused" nor "opened" as closed, so an outcome added to this
  // list needs a branch there too.
  table.add(command<ReportArgs>(
      "launch_report",
      {arg("requestId", &ReportArgs::requestId),
       enum_arg("outcome", &ReportArgs::outcome,
                {{"opened", "opened"}, {"refused", "refused"}, {"closed", "closed"}}),
       arg("message", &ReportArgs::message)},
      [&board](engine::CommandContext&, ReportArgs& a) {
        return board.report(a.requestId, a.outcome, a.message.value_or(""));
      }));
  table.add(command<SaveArgs>(
      "launch_save_merge", {arg("requestId", &SaveArgs::requestId), arg("text", &SaveArgs::text)},
      [&board](engine::CommandContext&, SaveArgs& a) {
        return board.save_merge(a.requestId, a.text);
      }));
}

}  // namespace kelvorin::host
