/*
 * Reads and saves files the page knows only by identifier, guarding against overwriting a change
 * made elsewhere. Each read or save leaves a stamp of size, time, device, inode and hash, which
 * remember puts in the state's table and in the record that outlives a restart. A later save reads
 * the file again and compares stamps before it replaces anything. The state lock is held for table
 * access only, not during file reads and writes.
 */
#include "chosen_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "atomic_file.hpp"
#include "content_hash.hpp"
#include "engine_ids.hpp"
#include "source_registry.hpp"
#include "text_encoder.hpp"

namespace kelvorin::engine {
namespace {

// Reads errno, so it must run before another call can change it.
std::string os_error() { return std::strerror(errno); }

// 5 s and 20 ns become 5000000020.
std::int64_t modified_ns_of(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Whole milliseconds, so 1500000000 ns gives 1500; a time before 1970 gives null.
Json modified_ms_json(const ChosenFileRead& read) {
  return read.modified_ns >= 0 ? Json(read.modified_ns / 1000000) : Json(nullptr);
}

// Decides whether a save in the file's own encoding may go ahead: save_chosen_file refuses it when
// this was false. The mark is skipped before decoding, as it is not part of the text.
bool exact_in(std::string_view bytes, const EncodingGuess& guess) {
  if (guess.encoding == TextEncoding::kBytes) return false;
  if (guess.encoding == TextEncoding::kUtf8) return true;  // detected only when valid
  return DisplayDecoder(guess.encoding).exact(bytes.substr(guess.bom_length));
}

ChosenFileRead stamp_of(const struct stat& st, std::string_view bytes) {
  ChosenFileRead read;
  read.size = static_cast<std::uint64_t>(st.st_size);
  read.modified_ns = modified_ns_of(st);
  read.device = st.st_dev;
  read.inode = st.st_ino;
  read.hash = content_hash(bytes);
  read.encoding = detect_encoding(bytes);
  read.exact = exact_in(bytes, read.encoding);
  return read;
}

// Any differing field counts as a change, so a file rewritten with the same bytes but a new
// modification time no longer matches.
bool same_file(const ChosenFileRead& a, const ChosenFileRead& b) {
  return a.size == b.size && a.modified_ns == b.modified_ns && a.device == b.device &&
         a.inode == b.inode && a.hash == b.hash;
}

struct Bytes {
  std::string bytes;
  struct stat st {};
};

// The whole file, through one descriptor so that its stamp and its bytes
// belong together. ENOENT is reported apart: a file that is gone is a
// question for the user, not a failure.
Result<Bytes> read_whole(const std::string& path, const std::string& name, std::uint64_t cap,
                         bool* missing = nullptr) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The caller still gets an error; the flag only lets it tell a vanished file from other
    // failures.
    if (missing && errno == ENOENT) *missing = true;
    return error(name + " を開けませんでした: " + os_error());
  }
  Bytes out;
  // fstat looks at the descriptor already open, so the stamp belongs to the file being read even
  // if the path is replaced meanwhile.
  if (::fstat(fd, &out.st) != 0 || !S_ISREG(out.st.st_mode)) {
    ::close(fd);
    return error(name + " は通常のファイルではありません");
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before it gave any data; trying again loses nothing.
      if (errno == EINTR) continue;
      // Taken before close, which may overwrite errno.
      const std::string reason = os_error();
      ::close(fd);
      return error(name + " を読み込めませんでした: " + reason);
    }
    if (n == 0) break;
    out.bytes.append(buffer, static_cast<std::size_t>(n));
    // Counts the bytes that arrived, not st_size, so a file growing during the read is stopped
    // too. Exactly cap bytes still pass.
    if (out.bytes.size() > cap) {
      ::close(fd);
      return error(name + " は読込上限を超えました");
    }
  }
  ::close(fd);
  return out;
}

// Looks in the table first, then in the record kept across restarts, and puts a recovered entry
// back into the table. Returns a copy, so callers work on it without the lock.
Result<ChosenFileEntry> entry_of(NativeEngineState& state, const std::string& file_id) {
  {
    auto guard = state.lock();
    if (!guard) return error(guard.error());
    auto& files = guard->data().chosen_files;
    if (auto it = files.find(file_id); it != files.end()) return it->second;
  }
  // Handed out before a restart: the record says which file and what it was
  // when the page last read it, which the save checks the disk against.
  auto memory = state.chosen_file_memory();
  auto kept = memory ? memory->find(file_id) : std::nullopt;
  if (!kept) return error(kUnknownChosenFile);
  auto guard = state.lock();
  if (!guard) return error(guard.error());
  auto& files = guard->data().chosen_files;
  // The table may have changed while the lock was released. An identifier another call restored
  // meanwhile is accepted even at the limit, and emplace then returns that existing entry.
  if (files.size() >= kMaxChosenFiles && files.count(file_id) == 0) {
    return error(kUnknownChosenFile);
  }
  return files.emplace(file_id, *kept).first->second;
}

// Stores a new stamp in the table, then passes a copy of the entry to the record once the state
// lock is released, because keep writes a file. An identifier released in the meantime is not
// found and is not brought back.
void remember(NativeEngineState& state, const std::string& file_id, const ChosenFileRead& read) {
  std::optional<ChosenFileEntry> entry;
  {
    auto guard = state.lock();
    if (!guard) return;
    auto& files = guard->data().chosen_files;
    if (auto it = files.find(file_id); it != files.end()) {
      it->second.read = read;
      entry = it->second;
    }
  }
  if (auto memory = state.chosen_file_memory(); memory && entry) memory->keep(file_id, *entry);
}

// A link is saved through: the file it names is replaced, the link stays.
std::string resolved(const std::string& path) {
  // realpath fails for a file that does not exist yet; the path is then used as given, which lets
  // a save create it.
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

constexpr std::uint64_t kMaxSavedBytes = 1ull << 31;

// Encodes and writes `text` to `target`; the stamp of what is on disk after.
Result<ChosenFileRead> write_text(const std::string& target, const std::string& name,
                                  const SaveBack& save, EncodeTarget encoding,
                                  std::string_view original) {
  auto bytes = encode_text(save.text, encoding, original, name);
  if (!bytes) return error(bytes.error());
  // The file keeps the permissions of the one it replaces.
  if (auto failed = write_file_atomically(target, *bytes)) {
    return error(name + " を保存できませんでした: " + failed->os_message());
  }
  // The stamp is taken after the write, since the replacement has its own modification time; the
  // old stamp would make the next save report a conflict.
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    return error(name + " を保存しましたが、ファイル情報を読めませんでした: " + os_error());
  }
  ChosenFileRead read = stamp_of(st, *bytes);
  // A text saved in its file's encoding reads back in it, even where the new
  // bytes alone would be guessed otherwise (plain ASCII, say).
  read.encoding.encoding = encoding.encoding;
  read.exact = true;
  return read;
}

Json saved_json(const ChosenFileRead& read) {
  Json out = Json::object();
  out["status"] = "saved";
  out["size"] = read.size;
  out["modifiedMs"] = modified_ms_json(read);
  return out;
}

// A chosen encoding wins over the file's own. The UTF-8 mark is kept only from UTF-8 to UTF-8: a
// marked file saved unchanged in encoding keeps it, while a UTF-16 file saved as UTF-8 gets none.
EncodeTarget target_of(const ChosenFileRead& read, const std::optional<TextEncoding>& chosen) {
  EncodeTarget target;
  target.encoding = chosen.value_or(read.encoding.encoding);
  target.utf8_bom = target.encoding == TextEncoding::kUtf8 &&
                    read.encoding.encoding == TextEncoding::kUtf8 && read.encoding.bom_length > 0;
  return target;
}

}  // namespace

// Gives nullopt when the path has no file name, the state cannot be locked or the table is full.
// The entry starts without a stamp, so save_chosen_file refuses it until read_chosen_file has run.
std::optional<std::string> register_chosen_file(NativeEngineState& state, const std::string& path) {
  auto name = file_name_of(path);
  if (!name) return std::nullopt;
  auto guard = state.lock();
  if (!guard) return std::nullopt;
  auto& files = guard->data().chosen_files;
  if (files.size() >= kMaxChosenFiles) return std::nullopt;
  std::string id = new_identifier("file");
  files.emplace(id, ChosenFileEntry{path, *name, std::nullopt});
  return id;
}

Result<std::string> read_chosen_file(NativeEngineState& state, const std::string& file_id,
                                     std::uint64_t cap) {
  auto entry = entry_of(state, file_id);
  if (!entry) return error(entry.error());
  auto read = read_whole(entry->path, entry->name, cap);
  if (!read) return error(read.error());
  // Stamped only after a complete read; a failed one leaves the earlier stamp in force.
  remember(state, file_id, stamp_of(read->st, read->bytes));
  return std::move(read->bytes);
}

// For paths without an identifier: the same checks and cap, but no stamp is remembered.
Result<std::string> read_whole_file(const std::string& path, std::uint64_t cap) {
  auto read = read_whole(path, file_name_of(path).value_or(path), cap);
  if (!read) return error(read.error());
  return std::move(read->bytes);
}

// Compares without remembering the new stamp, so asking does not weaken the check of a later save.
// A file not yet read counts as changed.
Result<Json> chosen_file_status(NativeEngineState& state, const std::string& file_id) {
  auto entry = entry_of(state, file_id);
  if (!entry) return error(entry.error());
  bool missing = false;
  auto now = read_whole(entry->path, entry->name, kMaxSavedBytes, &missing);
  if (!now) {
    if (missing) return Json{{"present", false}, {"changed", true}};
    return error(now.error());
  }
  const bool changed = !entry->read || !same_file(*entry->read, stamp_of(now->st, now->bytes));
  return Json{{"present", true}, {"changed", changed}};
}

Result<Json> save_chosen_file(NativeEngineState& state, const std::string& file_id,
                              const SaveBack& save) {
  auto entry = entry_of(state, file_id);
  if (!entry) return error(entry.error());
  if (!entry->read) return error(kUnknownChosenFile);
  const ChosenFileRead& was = *entry->read;
  const std::string target = resolved(entry->path);
  const std::string& name = entry->name;

  bool missing = false;
  auto now = read_whole(target, name, kMaxSavedBytes, &missing);
  // A missing file passes on: without overwrite it becomes a conflict below, and with it the file
  // is created again.
  if (!now && !missing) return error(now.error());
  const bool unchanged = now && same_file(was, stamp_of(now->st, now->bytes));
  if (!save.overwrite && !unchanged) {
    // A conflict is a normal result, not an error, so the page can ask the user and call again
    // with overwrite set.
    return Json{{"status", "conflict"}, {"reason", missing ? "missing" : "changed"}};
  }
  // Replacing a file goes by its folder's permission, not its own; a file
  // nobody may write is the user's word that it stays as it is.
  if (now && ((now->st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
    return error(name + " は書き込みが許可されていないため保存できません。" +
                 "名前を付けて保存で別の場所に保存してください");
  }
  // Parts that did not decode are not in the page's text, so writing it back would lose them. An
  // explicitly chosen encoding goes ahead.
  if (!save.encoding && !was.exact) {
    return error(name + " には " + encoding_label(was.encoding.encoding) +
                 " として読めない部分があるため、元の文字コードでは保存できません。" +
                 "名前を付けて保存で UTF-8 として保存してください");
  }
  // Unchanged lines keep their bytes only from the file as the page read it.
  const std::string_view original = unchanged ? std::string_view(now->bytes) : std::string_view();
  auto written = write_text(target, name, save, target_of(was, save.encoding), original);
  if (!written) return error(written.error());
  // Makes this write the new baseline, so the next save does not conflict with it.
  remember(state, file_id, *written);
  return saved_json(*written);
}

Result<Json> save_chosen_file_as(NativeEngineState& state, const std::string& path,
                                 const std::optional<std::string>& like, const SaveBack& save) {
  auto name = file_name_of(path);
  if (!name) return error("保存先のファイル名を取得できませんでした");
  ChosenFileRead was;  // UTF-8 without a mark unless the text came from a file
  std::string original;
  if (like) {
    auto entry = entry_of(state, *like);
    // The earlier file only lends its encoding and mark. If its identifier is no longer known, the
    // defaults stand and the save continues.
    if (entry && entry->read) was = *entry->read;
  }
  // With no encoding chosen, a source that did not decode exactly falls back to the default guess
  // instead of its own encoding.
  if (!was.exact && !save.encoding) was.encoding = EncodingGuess{};
  auto written = write_text(resolved(path), *name, save, target_of(was, save.encoding), original);
  if (!written) return error(written.error());
  // The file is already on disk here, so a full table does not fail the save: the reply carries a
  // null fileId. The path is registered as given, and later saves resolve its links again.
  auto id = register_chosen_file(state, path);
  if (id) remember(state, *id, *written);
  Json out = Json::object();
  out["fileId"] = id ? Json(*id) : Json(nullptr);
  out["name"] = *name;
  out["path"] = path;
  out["size"] = written->size;
  out["modifiedMs"] = modified_ms_json(*written);
  out["encoding"] = encoding_id(written->encoding.encoding);
  return out;
}

std::optional<std::string> chosen_file_path(NativeEngineState& state, const std::string& file_id) {
  auto entry = entry_of(state, file_id);
  if (!entry) return std::nullopt;
  return entry->path;
}

// Both places must be cleared: entry_of falls back to the record, so erasing only the table entry
// would let the identifier come back.
void release_chosen_file(NativeEngineState& state, const std::string& file_id) {
  {
    auto guard = state.lock();
    if (!guard) return;
    guard->data().chosen_files.erase(file_id);
  }
  if (auto memory = state.chosen_file_memory()) memory->forget(file_id);
}

}  // namespace kelvorin::engine
