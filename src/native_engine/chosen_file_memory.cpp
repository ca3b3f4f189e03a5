/*
 * Keeps a small JSON record of chosen files in step with a list in memory. The constructor loads
 * what it can validate, and keep and forget change the list under the mutex and rewrite the whole
 * record. find answers from the list alone, without touching the disk.
 */
#include "chosen_file_memory.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "atomic_file.hpp"
#include "json.hpp"

namespace kelvorin::engine {
namespace {

// An id missing from this table makes entry_of drop the record on loading, so each encoding that
// json_of may write needs a row here.
const std::vector<std::pair<std::string, TextEncoding>> kEncodingIds = {
    {"utf-8", TextEncoding::kUtf8},       {"utf-16le", TextEncoding::kUtf16Le},
    {"utf-16be", TextEncoding::kUtf16Be}, {"shift_jis", TextEncoding::kShiftJis},
    {"euc-jp", TextEncoding::kEucJp},     {"bytes", TextEncoding::kBytes},
};

// entry.read must be set, as it is dereferenced unchecked. keep turns away entries without it, and
// entry_of builds each loaded entry with one.
Json json_of(const std::string& file_id, const ChosenFileEntry& entry) {
  const ChosenFileRead& read = *entry.read;
  Json stamp = Json::object();
  stamp["size"] = read.size;
  stamp["modifiedNs"] = read.modified_ns;
  stamp["device"] = read.device;
  stamp["inode"] = read.inode;
  stamp["hash"] = read.hash;
  stamp["encoding"] = encoding_id(read.encoding.encoding);
  stamp["bomLength"] = read.encoding.bom_length;
  stamp["exact"] = read.exact;
  Json out = Json::object();
  out["fileId"] = file_id;
  out["path"] = entry.path;
  out["name"] = entry.name;
  out["read"] = std::move(stamp);
  return out;
}

// A record written by this program, or nothing: a damaged one is dropped.
std::optional<std::pair<std::string, ChosenFileEntry>> entry_of(const Json& j) {
  if (!j.is_object() || !j["fileId"].is_string() || !j["path"].is_string() ||
      !j["name"].is_string() || !j["read"].is_object()) {
    return std::nullopt;
  }
  const Json& r = j["read"];
  // Types are checked before any get, which would throw on a mismatch.
  if (!r["size"].is_number_unsigned() || !r["modifiedNs"].is_number_integer() ||
      !r["device"].is_number_unsigned() || !r["inode"].is_number_unsigned() ||
      !r["hash"].is_number_unsigned() || !r["encoding"].is_string() ||
      !r["bomLength"].is_number_unsigned() || !r["exact"].is_boolean()) {
    return std::nullopt;
  }
  const std::string id = r["encoding"].get<std::string>();
  auto encoding = std::find_if(kEncodingIds.begin(), kEncodingIds.end(),
                               [&](const auto& e) { return e.first == id; });
  if (encoding == kEncodingIds.end()) return std::nullopt;
  ChosenFileRead read;
  read.size = r["size"].get<std::uint64_t>();
  read.modified_ns = r["modifiedNs"].get<std::int64_t>();
  read.device = r["device"].get<std::uint64_t>();
  read.inode = r["inode"].get<std::uint64_t>();
  read.hash = r["hash"].get<std::uint64_t>();
  read.encoding.encoding = encoding->second;
  // A byte order mark takes at most 3 bytes, so a stored 9 becomes 3.
  read.encoding.bom_length = std::min<std::size_t>(r["bomLength"].get<std::size_t>(), 3);
  read.exact = r["exact"].get<bool>();
  return std::make_pair(
      j["fileId"].get<std::string>(),
      ChosenFileEntry{j["path"].get<std::string>(), j["name"].get<std::string>(), read});
}

}  // namespace

ChosenFileMemory::ChosenFileMemory(std::string file) : file_(std::move(file)) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // Exceptions are turned off: malformed text yields a discarded value, which fails the object
  // test below and leaves the list empty.
  Json record = Json::parse(text.str(), nullptr, false);
  if (!record.is_object() || !record["files"].is_array()) return;
  for (const Json& j : record["files"]) {
    if (auto entry = entry_of(j)) files_.push_back(std::move(*entry));
  }
  // The list runs oldest first, so the surplus goes from the front: of 130 loaded records the
  // first 2 are dropped.
  if (files_.size() > kMaxRememberedChosenFiles) {
    files_.erase(files_.begin(), files_.end() - kMaxRememberedChosenFiles);
  }
}

void ChosenFileMemory::keep(const std::string& file_id, const ChosenFileEntry& entry) {
  if (!entry.read) return;
  std::lock_guard lock(mutex_);
  // Erasing before appending keeps one record per identifier and moves a saved file to the newest
  // end, away from the eviction below.
  std::erase_if(files_, [&](const auto& f) { return f.first == file_id; });
  files_.emplace_back(file_id, entry);
  if (files_.size() > kMaxRememberedChosenFiles) files_.erase(files_.begin());
  write();
}

void ChosenFileMemory::forget(const std::string& file_id) {
  std::lock_guard lock(mutex_);
  // An unknown identifier leaves the list as it was, so the disk is not touched.
  if (std::erase_if(files_, [&](const auto& f) { return f.first == file_id; }) > 0) write();
}

std::optional<ChosenFileEntry> ChosenFileMemory::find(const std::string& file_id) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : files_) {
    // The caller gets a copy, which stays valid after the lock is released and the list changes.
    if (id == file_id) return entry;
  }
  return std::nullopt;
}

// The caller must hold mutex_; it is not taken here, since keep and forget already own it and
// std::mutex is not recursive.
void ChosenFileMemory::write() const {
  // Without a path the list works for this run only.
  if (file_.empty()) return;
  Json files = Json::array();
  for (const auto& [id, entry] : files_) files.push_back(json_of(id, entry));
  Json record = Json::object();
  record["files"] = std::move(files);
  // A failed write keeps the last whole record; the files still save in this run.
  // It names files on disk: for the user alone.
  AtomicOptions options;
  options.mode = 0600;
  (void)write_file_atomically(file_, record.dump(), options);
}

}  // namespace kelvorin::engine
