#pragma once
// The self-update: a manifest ("latest.json") signed beside it
// ("latest.json.minisig"), naming the newer version, its notes and the package
// (the new executable) with the package's own signature. Nothing is installed
// unless both signatures hold; the installed executable is replaced in one
// rename, so a failure at any step leaves it as it was.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "http_client.hpp"
#include "result.hpp"

namespace kelvorin::host {

struct UpdateSettings {
  std::string manifest_url;  // empty: this build has no update server
  std::string public_key;    // minisign public key
  std::string current_version;
  std::string target_path;  // the executable to replace
};

struct UpdateInfo {
  std::string version;
  std::string notes;
  std::string package_url;
  std::string package_signature;
};

// True when `candidate` is a later dotted version than `current` (numeric parts).
bool is_newer_version(const std::string& candidate, const std::string& current);

// The manifest's fields, or the reason it is refused.
engine::Result<UpdateInfo> parse_manifest(const std::string& text);

// Writes `bytes` beside `target`, flushes them to disk and renames them over
// `target`, keeping its permissions. On failure `target` is untouched.
engine::Status replace_file_atomically(const std::string& target, const std::string& bytes);

// An address the updater may fetch: HTTPS, or plain HTTP to a loopback host.
bool is_allowed_update_address(const std::string& url);

class Updater {
 public:
  Updater(UpdateSettings settings, HttpClient& http);
  const UpdateSettings& settings() const { return settings_; }
  // nullopt when there is nothing newer; keeps the answer for `install`.
  engine::Result<std::optional<UpdateInfo>> check();
  // Downloads the package of the last check, verifies it and installs it.
  engine::Status install(const HttpProgress& progress);
  // Forgets the pending update.
  void release();

 private:
  UpdateSettings settings_;
  HttpClient& http_;
  std::mutex mutex_;
  std::optional<UpdateInfo> pending_;
};

}  // namespace kelvorin::host
