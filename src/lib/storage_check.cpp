#include "storage_check.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace kelvorin::host {
namespace fs = std::filesystem;
namespace {

// Companions SQLite keeps beside a database; they go with it when it is moved aside.
constexpr std::array<const char*, 3> kCompanions = {"-wal", "-shm", "-journal"};

std::string stamp(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> out{};
  std::strftime(out.data(), out.size(), "%Y%m%d-%H%M%S", &local);
  return out.data();
}

bool starts_with_bytes(const fs::path& file, const char* prefix, std::size_t size) {
  std::ifstream in(file, std::ios::binary);
  std::string head(size, '\0');
  in.read(head.data(), static_cast<std::streamsize>(size));
  return in.gcount() == static_cast<std::streamsize>(size) &&
         std::memcmp(head.data(), prefix, size) == 0;
}

// A write-ahead log begins with one of two magic numbers (big-endian), or is empty.
bool wal_is_sound(const fs::path& wal) {
  std::error_code ec;
  const auto size = fs::file_size(wal, ec);
  if (ec || size == 0) return true;
  std::ifstream in(wal, std::ios::binary);
  std::array<unsigned char, 4> magic{};
  in.read(reinterpret_cast<char*>(magic.data()), magic.size());
  if (in.gcount() != 4) return false;
  return magic[0] == 0x37 && magic[1] == 0x7f && magic[2] == 0x06 &&
         (magic[3] == 0x82 || magic[3] == 0x83);
}

bool quick_check(const fs::path& file) {
  sqlite3* db = nullptr;
  // Opened for writing, though nothing is written: a log left by a process that died
  // is replayed by the first connection, which a read-only one cannot do.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  // The engine's databases name collations of their own (IndexedDB's "IDBKEY"), which the
  // schema needs to be read. The quick check never compares keys of an index, so any
  // order will do for it.
  sqlite3_collation_needed(db, nullptr, [](void*, sqlite3* conn, int encoding, const char* name) {
    sqlite3_create_collation(conn, name, encoding, nullptr,
                             [](void*, int a_size, const void* a, int b_size, const void* b) {
                               const int common = std::memcmp(a, b, std::min(a_size, b_size));
                               return common != 0 ? common : a_size - b_size;
                             });
  });
  // The engine of a window that just closed may still be finishing its writes: wait for it
  // a while, and take a database still in use as sound rather than set it aside.
  sqlite3_busy_timeout(db, 3000);
  bool sound = false;
  sqlite3_stmt* stmt = nullptr;
  const int prepared = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
  const int stepped = prepared == SQLITE_OK ? sqlite3_step(stmt) : prepared;
  if (stepped == SQLITE_ROW) {
    sound = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0;
  } else {
    const int code = stepped & 0xff;
    sound = code == SQLITE_BUSY || code == SQLITE_LOCKED;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return sound;
}

bool is_database_name(const fs::path& file) {
  const std::string name = file.filename().string();
  return file.extension() == ".localstorage" || name == "IndexedDB.sqlite3" ||
         file.extension() == ".sqlite3" || file.extension() == ".db";
}

DamagedFile describe(const fs::path& file) {
  DamagedFile d;
  d.path = file.string();
  if (file.extension() == ".localstorage") {
    d.store = "localstorage";
  } else if (file.filename() == "IndexedDB.sqlite3") {
    d.store = "indexeddb";
    d.database = file.parent_path().filename().string();
  } else {
    d.store = "other";
  }
  return d;
}

// Copies the damaged file and its companions beside them, then moves them out of
// the engine's way; a file that could not be copied stays where it is.
void set_aside(const fs::path& file, const std::string& suffix, DamagedFile& out) {
  std::vector<fs::path> parts{file};
  for (const char* c : kCompanions) {
    fs::path companion = file;
    companion += c;
    if (fs::exists(companion)) parts.push_back(companion);
  }
  std::vector<fs::path> copied;
  for (const auto& part : parts) {
    fs::path copy = part;
    copy += ".damaged-" + suffix;
    std::error_code ec;
    fs::copy_file(part, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return;
    copied.push_back(copy);
  }
  for (const auto& part : parts) {
    std::error_code ec;
    fs::remove(part, ec);
  }
  for (const auto& c : copied) out.kept.push_back(c.string());
}

bool folder_takes_writes(const fs::path& dir) {
  const fs::path probe = dir / (".kelvorin-write-check-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno != EROFS && errno != EACCES && errno != EPERM;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

std::vector<fs::path> database_files(const fs::path& root) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    // The engine's own layout is a few levels deep; nothing the page stores is deeper.
    if (it.depth() > 6) it.disable_recursion_pending();
    if (it->is_regular_file(ec) && is_database_name(it->path()) &&
        it->path().string().find(".damaged-") == std::string::npos) {
      files.push_back(it->path());
    }
  }
  return files;
}

fs::path private_copy_of(const fs::path& data_dir) {
  std::string base = (fs::temp_directory_path() / "kelvorin-readonly-XXXXXX").string();
  if (::mkdtemp(base.data()) == nullptr) return {};
  const fs::path copy = fs::path(base) / data_dir.filename();
  std::error_code ec;
  fs::copy(data_dir, copy, fs::copy_options::recursive, ec);
  if (ec) {
    std::fprintf(stderr, "kelvorin: the read-only data folder could not be copied: %s\n",
                 ec.message().c_str());
    return {};
  }
  return copy;
}

}  // namespace

bool database_is_sound(const fs::path& file) {
  static constexpr char kHeader[] = "SQLite format 3";  // and its NUL: 16 bytes
  std::error_code ec;
  // An empty file is a database not yet written.
  if (fs::file_size(file, ec) == 0 && !ec) return true;
  if (!starts_with_bytes(file, kHeader, sizeof kHeader)) return false;
  fs::path wal = file;
  wal += "-wal";
  if (fs::exists(wal) && !wal_is_sound(wal)) return false;
  return quick_check(file);
}

StorageReport check_storage(const fs::path& data_dir, std::time_t now) {
  StorageReport report;
  report.data_dir = data_dir.string();
  report.used_dir = data_dir.string();
  std::error_code ec;
  if (!fs::exists(data_dir, ec)) {
    fs::create_directories(data_dir, ec);
    // A folder that cannot even be made holds nothing to restore; the engine keeps the page in
    // memory.
    if (ec) report.read_only = true;
    return report;
  }
  const std::string suffix = stamp(now);
  auto files = database_files(data_dir);
  bool writable = folder_takes_writes(data_dir);
  for (const auto& file : files) {
    if (!writable) break;
    writable = folder_takes_writes(file.parent_path());
  }
  if (!writable) {
    report.read_only = true;
    const fs::path copy = private_copy_of(data_dir);
    if (copy.empty()) return report;
    report.used_dir = copy.string();
    // The originals stay untouched on the read-only disk; only the copy is mended.
    for (const auto& file : database_files(copy)) {
      if (database_is_sound(file)) continue;
      DamagedFile d = describe(file);
      d.path = (data_dir / fs::relative(file, copy)).string();
      for (const char* c : {"", "-wal", "-shm", "-journal"}) {
        fs::path part = file;
        part += c;
        fs::remove(part, ec);
      }
      report.damaged.push_back(std::move(d));
    }
    return report;
  }
  for (const auto& file : files) {
    if (database_is_sound(file)) continue;
    DamagedFile d = describe(file);
    set_aside(file, suffix, d);
    report.damaged.push_back(std::move(d));
  }
  return report;
}

void discard_private_copy(const StorageReport& report) {
  if (!report.read_only || report.used_dir == report.data_dir) return;
  // The copy sits alone in a folder of its own, with the cache beside it.
  std::error_code ec;
  fs::remove_all(fs::path(report.used_dir).parent_path(), ec);
}

void register_storage_commands(engine::CommandTable& table, const StorageReport& report) {
  engine::Json damaged = engine::Json::array();
  for (const auto& d : report.damaged) {
    damaged.push_back(
        {{"store", d.store}, {"path", d.path}, {"database", d.database}, {"kept", d.kept}});
  }
  engine::Json answer{
      {"dataFolder", report.data_dir}, {"readOnly", report.read_only}, {"damaged", damaged}};
  table.add(engine::command<engine::NoArgs>(
      "native_storage_report", {},
      [answer](engine::CommandContext&, engine::NoArgs&) -> engine::Result<engine::Json> {
        return answer;
      }));
}

}  // namespace kelvorin::host
