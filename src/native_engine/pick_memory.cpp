/*
 * Keeps token and path pairs in order of last pick and mirrors them to a JSON file. The
 * constructor loads the record, remember() changes the list and rewrites the whole record, and
 * path_of() only looks up. The mutex covers the list, and write() relies on remember() already
 * holding it.
 */
#include "pick_memory.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "atomic_file.hpp"
#include "engine_ids.hpp"
#include "json.hpp"

namespace kelvorin::engine {

PickMemory::PickMemory(std::string file) : file_(std::move(file)) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // Malformed text yields a discarded value instead of an exception, fails the check below and
  // leaves the list empty.
  Json record = Json::parse(text.str(), nullptr, false);
  if (!record.is_object() || !record["picks"].is_array()) return;
  for (const Json& pick : record["picks"]) {
    if (!pick.is_object() || !pick["token"].is_string() || !pick["path"].is_string()) continue;
    picks_.emplace_back(pick["token"].get<std::string>(), pick["path"].get<std::string>());
  }
  if (picks_.size() > kMaxRememberedPicks) {
    // Keeps the newest: of 70 loaded picks the first 6 go.
    picks_.erase(picks_.begin(), picks_.end() - kMaxRememberedPicks);
  }
}

std::string PickMemory::remember(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto same = std::find_if(picks_.begin(), picks_.end(),
                           [&](const auto& pick) { return pick.second == path; });
  std::string token;
  if (same != picks_.end()) {
    token = same->first;
    // Moves a repeated pick to the newest end, so it outlives those picked less recently. The
    // token is copied first because erasing ends the iterator.
    picks_.erase(same);
  } else {
    token = new_identifier("pick");
  }
  picks_.emplace_back(token, path);
  if (picks_.size() > kMaxRememberedPicks) picks_.erase(picks_.begin());
  write();
  return token;
}

std::optional<std::string> PickMemory::path_of(const std::string& token) const {
  std::lock_guard lock(mutex_);
  for (const auto& [t, path] : picks_) {
    if (t == token) return path;
  }
  return std::nullopt;
}

void PickMemory::write() const {
  // With no file name the picks live in memory only.
  if (file_.empty()) return;
  Json picks = Json::array();
  for (const auto& [token, path] : picks_) {
    Json pick = Json::object();
    pick["token"] = token;
    pick["path"] = path;
    picks.push_back(std::move(pick));
  }
  Json record = Json::object();
  record["picks"] = std::move(picks);
  // Written aside and renamed over the record, so a crash leaves one whole record; it names the
  // user's files, so it is readable by the user alone.
  AtomicOptions options;
  options.mode = 0600;
  (void)write_file_atomically(file_, record.dump(), options);
}

}  // namespace kelvorin::engine
