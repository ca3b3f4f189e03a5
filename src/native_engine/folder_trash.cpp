/*
 * Moves an entry to the trash with GIO and works out where it landed by comparing directory
 * listings. The names in each candidate info folder are collected before the call; afterwards, a
 * name that was not there before and whose Path line decodes to the same path identifies the
 * entry. The two trash paths found this way go into the TrashedEntry, which restore_from_trash
 * uses to rename the entry back and then remove its record.
 */
#include "folder_trash.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace kelvorin::engine {
namespace {

// Both "/a" and "/" give "/", so a climb by repeated calls ends there; a path without a slash
// gives "/" too.
std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// The mount point holding `path`: the last folder upwards on the same device.
std::string top_folder_of(const std::string& path) {
  struct stat st {};
  std::string here = parent_of(path);
  if (::stat(here.c_str(), &st) != 0) return "/";
  const dev_t device = st.st_dev;
  while (here != "/") {
    const std::string up = parent_of(here);
    // A failed stat also ends the climb, leaving the last folder known to be on the device.
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    here = up;
  }
  return here;
}

// The trash folders GIO may use for `path`: the user's own and those at the
// top of the path's file system.
std::vector<std::string> trash_folders_for(const std::string& path) {
  std::vector<std::string> out{std::string(g_get_user_data_dir()) + "/Trash"};
  const std::string top = top_folder_of(path);
  const std::string uid = std::to_string(::getuid());
  // The root becomes an empty base so that the joined paths do not start with "//". A top of
  // /mnt/usb and uid 1000 give /mnt/usb/.Trash-1000.
  const std::string base = top == "/" ? "" : top;
  out.push_back(base + "/.Trash/" + uid);
  out.push_back(base + "/.Trash-" + uid);
  return out;
}

// A folder that cannot be opened gives an empty set, so when the move itself creates the trash,
// its records count as new.
std::set<std::string> info_names(const std::string& trash) {
  std::set<std::string> out;
  DIR* dir = ::opendir((trash + "/info").c_str());
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // ".trashinfo" is 10 characters long, so a longer name has a non-empty stem to find under
    // files/.
    if (name.size() > 10 && name.ends_with(".trashinfo")) out.insert(name);
  }
  ::closedir(dir);
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "%E3" becomes the single byte 14 * 16 + 3 = 227. A percent sign without two hex digits after
    // it is kept as it stands.
    if (text[i] == '%' && i + 2 < text.size() + 0 && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The original path a record names; relative paths are below the trash's top folder.
std::string recorded_path(const std::string& info_file, const std::string& trash) {
  std::ifstream in(info_file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("Path=")) continue;
    std::string path = unescape(line.substr(5));
    if (!path.empty() && path[0] != '/') {
      // $top/.Trash/uid or $top/.Trash-uid
      std::string top = parent_of(trash);
      // For /mnt/usb/.Trash/1000 the first parent is /mnt/usb/.Trash, so one more step up is
      // needed; /mnt/usb/.Trash-1000 is there after one. "Path=docs/a" then gives /mnt/usb/docs/a
      // in both cases.
      if (top.ends_with("/.Trash")) top = parent_of(top);
      path = (top == "/" ? "" : top) + "/" + path;
    }
    return path;
  }
  return "";
}

}  // namespace

Result<TrashedEntry> move_to_trash(const std::string& path) {
  const auto folders = trash_folders_for(path);
  // Indexed like folders, and filled before g_file_trash runs: a listing taken later would already
  // hold the new record.
  std::vector<std::set<std::string>> before;
  for (const auto& folder : folders) before.push_back(info_names(folder));

  GFile* file = g_file_new_for_path(path.c_str());
  GError* failure = nullptr;
  const bool trashed = g_file_trash(file, nullptr, &failure);
  g_object_unref(file);
  if (!trashed) {
    std::string message = failure ? failure->message : "不明なエラー";
    if (failure) g_error_free(failure);
    return error(message);
  }
  for (std::size_t i = 0; i < folders.size(); ++i) {
    for (const auto& name : info_names(folders[i])) {
      if (before[i].count(name)) continue;
      const std::string info = folders[i] + "/info/" + name;
      // Another program may trash something at the same moment, so a new name alone proves
      // nothing; the recorded path must match byte for byte.
      if (recorded_path(info, folders[i]) != path) continue;
      const std::string stem = name.substr(0, name.size() - 10);
      return TrashedEntry{path, folders[i] + "/files/" + stem, info};
    }
  }
  // It went somewhere we cannot find, so undo could not bring it back.
  return error("ゴミ箱に移した場所が見つかりません");
}

Status restore_from_trash(const TrashedEntry& entry, int folder_fd, const std::string& name) {
  struct stat st {};
  // lstat looks at the entry itself, so a trashed link whose target is gone still counts as
  // present.
  if (::lstat(entry.file.c_str(), &st) != 0) {
    return error("ゴミ箱に見つかりません: " + std::string(std::strerror(errno)));
  }
  // RENAME_NOREPLACE makes the check for an existing name and the move one step, leaving no gap
  // for another entry to appear in. The record is removed only after this succeeds, so after a
  // failure the entry is still complete in the trash. A rename cannot cross file systems; that
  // case returns the system's message.
  if (::renameat2(AT_FDCWD, entry.file.c_str(), folder_fd, name.c_str(), RENAME_NOREPLACE) != 0) {
    return error(errno == EEXIST ? std::string("同じ名前の項目がすでにあります")
                                 : std::string(std::strerror(errno)));
  }
  ::unlink(entry.info.c_str());
  ::fsync(folder_fd);
  return ok_status();
}

}  // namespace kelvorin::engine
