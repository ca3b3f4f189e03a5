/*
 * Finds, verifies and installs a newer release of the program. check() downloads the manifest and
 * its detached signature, verifies the raw text before parsing it, and keeps the offer in pending_
 * when its version is higher than the current one. install() then downloads the package named
 * there, verifies it with the signature the manifest carried, and swaps it in for the target file.
 * It therefore needs an earlier check() that found an update, and release() forgets that offer.
 * mutex_ guards pending_ and is not held during downloads.
 */
#include "updater.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "json.hpp"
#include "minisign.hpp"

namespace kelvorin::host {
namespace {

using engine::error;
using engine::Json;

constexpr std::uint64_t kMaxManifestBytes = 1024 * 1024;
constexpr std::uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;
constexpr const char* kCheckFailed = "更新情報を取得できませんでした。";
constexpr const char* kInstallFailed = "更新をインストールできません。";

// Accepts only digits between dots: "1.2.3" gives {1, 2, 3}, while "v1.2", "1.2-beta" and "1..2"
// give nullopt. The limit of nine digits per part keeps std::stoul within range.
std::optional<std::vector<unsigned long>> version_parts(const std::string& v) {
  std::vector<unsigned long> parts;
  std::stringstream in(v);
  std::string part;
  while (std::getline(in, part, '.')) {
    if (part.empty() || part.size() > 9 ||
        part.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    parts.push_back(std::stoul(part));
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

bool is_loopback_host(std::string host) {
  for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

engine::Result<std::string> fetch(HttpClient& http, const std::string& url, std::uint64_t max,
                                  const HttpProgress& progress = {}) {
  if (!is_allowed_update_address(url)) return error(kCheckFailed);
  HttpRequest request;
  request.url = url;
  request.max_bytes = max;
  request.follow_redirects = true;  // release hosts redirect; the signatures decide, not the host
  request.timeout_seconds = 600;
  auto outcome = http.send(request, {}, progress);
  if (!outcome.response) return error(outcome.message);
  if (outcome.response->status < 200 || outcome.response->status >= 300) {
    return error("更新サーバーが応答しません (HTTP " + std::to_string(outcome.response->status) +
                 ")");
  }
  return std::move(outcome.response->body);
}

}  // namespace

bool is_newer_version(const std::string& candidate, const std::string& current) {
  auto a = version_parts(candidate);
  auto b = version_parts(current);
  // A version that cannot be parsed, on either side, means no update is offered.
  if (!a || !b) return false;
  const size_t n = std::max(a->size(), b->size());
  for (size_t i = 0; i < n; ++i) {
    // Missing parts count as zero, so "1.2" and "1.2.0" are equal. Parts compare as numbers, so
    // "1.10" is newer than "1.9" because 10 > 9.
    unsigned long x = i < a->size() ? (*a)[i] : 0;
    unsigned long y = i < b->size() ? (*b)[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

bool is_allowed_update_address(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  // The strings are copied because the URI owns the originals and is released before they are
  // used.
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  if (host.empty()) return false;
  return scheme == "https" || (scheme == "http" && is_loopback_host(host));
}

engine::Result<UpdateInfo> parse_manifest(const std::string& text) {
  // The false argument turns exceptions off; malformed text comes back as a discarded value
  // instead.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return error("更新情報の形式が正しくありません。");
  // A missing field and one that is not a string look the same to the caller. Only "notes" may be
  // absent; it then becomes empty.
  auto field = [&](const char* key) -> std::optional<std::string> {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto version = field("version");
  auto url = field("url");
  auto signature = field("signature");
  if (!version || !version_parts(*version) || !url || !signature ||
      !is_allowed_update_address(*url)) {
    return error("更新情報の形式が正しくありません。");
  }
  UpdateInfo info{*version, field("notes").value_or(""), *url, *signature};
  return info;
}

engine::Status replace_file_atomically(const std::string& target, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path path(target);
  // The temporary file goes in the target's own folder because rename() cannot cross file systems.
  // A bare file name has an empty parent, hence ".".
  const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  struct stat original {};
  mode_t mode = 0755;
  // An existing target passes its permission bits on to the replacement; 0755 applies when there
  // is none.
  if (::stat(target.c_str(), &original) == 0) mode = original.st_mode & 07777;

  std::string temp = (dir / ("." + path.filename().string() + ".update-XXXXXX")).string();
  // mkstemp() writes the chosen name back into temp, which the later unlink and rename rely on.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return error(std::string(kInstallFailed) + "書き込み先のフォルダに書き込めません。");
  auto abandon = [&](const char* why) {
    ::close(fd);
    ::unlink(temp.c_str());
    return error(std::string(kInstallFailed) + why);
  };
  size_t written = 0;
  while (written < bytes.size()) {
    // write() may take fewer bytes than asked, so the loop resumes at the offset reached and
    // retries after a signal.
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon("ディスクに書き込めません。");
    written += static_cast<size_t>(n);
  }
  // mkstemp() creates the file as 0600, so the mode must be set before the file takes the target's
  // name.
  if (::fchmod(fd, mode) != 0) return abandon("ファイルの権限を設定できません。");
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd) != 0) return abandon("ディスクに書き込めません。");
  // abandon() is not used from here on, since it would close the descriptor a second time.
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return error(std::string(kInstallFailed) + "ディスクに書き込めません。");
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return error(std::string(kInstallFailed) + "プログラムを置き換えられません。");
  }
  // The rename itself is made durable with the directory.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  // The replacement has already happened by now, so failing to open or sync the folder is not
  // reported as an error.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return engine::ok_status();
}

Updater::Updater(UpdateSettings settings, HttpClient& http)
    : settings_(std::move(settings)), http_(http) {}

engine::Result<std::optional<UpdateInfo>> Updater::check() {
  // Without a manifest address or a public key updates are off, and the answer is the same as for
  // being up to date.
  if (settings_.manifest_url.empty() || settings_.public_key.empty()) {
    return std::optional<UpdateInfo>();
  }
  auto manifest = fetch(http_, settings_.manifest_url, kMaxManifestBytes);
  if (!manifest) return error(manifest.error());
  auto signature = fetch(http_, settings_.manifest_url + ".minisig", kMaxManifestBytes);
  if (!signature) return error(signature.error());
  if (auto verified = verify_minisign(settings_.public_key, *signature, *manifest); !verified) {
    return error("更新情報の署名を確認できません。");
  }
  auto info = parse_manifest(*manifest);
  if (!info) return error(info.error());
  std::lock_guard lock(mutex_);
  if (!is_newer_version(info->version, settings_.current_version)) {
    // Drops an offer left by an earlier check, so install() cannot act on it. The error returns
    // above leave pending_ as it was.
    pending_.reset();
    return std::optional<UpdateInfo>();
  }
  pending_ = *info;
  return std::optional<UpdateInfo>(*info);
}

engine::Status Updater::install(const HttpProgress& progress) {
  std::optional<UpdateInfo> info;
  {
    std::lock_guard lock(mutex_);
    // Works on a copy, so a check() or release() on another thread cannot change the offer during
    // the download.
    info = pending_;
  }
  if (!info) return error("インストールする更新がありません。");
  auto package = fetch(http_, info->package_url, kMaxPackageBytes, progress);
  if (!package) return error(package.error());
  // Nothing is written to the target until the whole package, held in memory, has passed this
  // check.
  if (auto verified = verify_minisign(settings_.public_key, info->package_signature, *package);
      !verified) {
    return error(verified.error());
  }
  if (settings_.target_path.empty()) return error(kInstallFailed);
  return replace_file_atomically(settings_.target_path, *package);
}

void Updater::release() {
  std::lock_guard lock(mutex_);
  pending_.reset();
}

}  // namespace kelvorin::host
