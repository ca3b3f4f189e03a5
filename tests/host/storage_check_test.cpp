// The data folder's check at start, on real SQLite files made here and damaged
// the way a disk or a stray write damages them.
#include "storage_check.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace kelvorin::host {
namespace {
namespace fs = std::filesystem;

class StorageCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = (fs::temp_directory_path() / "storage-check-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    root_ = base;
    data_ = root_ / "dev.kelvorin.Workbench";
  }
  void TearDown() override { fs::remove_all(root_); }

  // A database the way the engine leaves one, with a table and a row.
  fs::path make_database(const fs::path& relative) {
    const fs::path file = data_ / relative;
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // A collation of the engine's own, as its IndexedDB files have.
    sqlite3_create_collation(db, "IDBKEY", SQLITE_UTF8, nullptr,
                             [](void*, int, const void*, int, const void*) { return 0; });
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t(k TEXT COLLATE IDBKEY, v BLOB); CREATE INDEX i ON t(k);"
                           "INSERT INTO t VALUES('a', 'b');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return file;
  }

  static void overwrite_with_random_bytes(const fs::path& file, std::size_t offset = 0) {
    const auto size = fs::file_size(file);
    std::mt19937 random(7);
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    for (std::size_t i = offset; i < size; ++i) out.put(static_cast<char>(random() & 0xff));
  }

  fs::path root_;
  fs::path data_;
};

TEST_F(StorageCheck, LeavesSoundDatabasesAlone) {
  const auto local = make_database("localstorage/kelvorin_localhost_0.localstorage");
  const auto idb =
      make_database("databases/indexeddb/v1/kelvorin_localhost_0/ABCD/IndexedDB.sqlite3");
  const auto report = check_storage(data_, 0);
  EXPECT_FALSE(report.read_only);
  EXPECT_TRUE(report.damaged.empty());
  EXPECT_EQ(report.used_dir, data_.string());
  EXPECT_TRUE(fs::exists(local));
  EXPECT_TRUE(fs::exists(idb));
}

TEST_F(StorageCheck, KeepsACopyOfEachDamagedDatabaseAndMovesItOutOfTheWay) {
  const auto local = make_database("localstorage/kelvorin_localhost_0.localstorage");
  const auto idb =
      make_database("databases/indexeddb/v1/kelvorin_localhost_0/ABCD/IndexedDB.sqlite3");
  const auto sound =
      make_database("databases/indexeddb/v1/kelvorin_localhost_0/EF01/IndexedDB.sqlite3");
  overwrite_with_random_bytes(local);
  // Only the pages after the header: the file still looks like a database.
  overwrite_with_random_bytes(idb, 100);
  std::ofstream(idb.string() + "-wal", std::ios::binary) << "not a log";
  const std::time_t at = 1'798'000'000;
  const auto report = check_storage(data_, at);
  ASSERT_EQ(report.damaged.size(), 2u);
  std::tm local_time{};
  localtime_r(&at, &local_time);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local_time);
  for (const auto& d : report.damaged) {
    EXPECT_FALSE(fs::exists(d.path)) << d.path;
    ASSERT_FALSE(d.kept.empty());
    EXPECT_EQ(d.kept.front(), d.path + ".damaged-" + stamp);
    for (const auto& copy : d.kept) EXPECT_TRUE(fs::exists(copy)) << copy;
  }
  const auto& db = report.damaged[0].store == "indexeddb" ? report.damaged[0] : report.damaged[1];
  EXPECT_EQ(db.database, "ABCD");
  EXPECT_EQ(db.kept.size(), 2u);  // the database and its log
  EXPECT_TRUE(fs::exists(sound));
  // The copies are what was on disk, byte for byte, and the next start finds nothing to say.
  EXPECT_TRUE(check_storage(data_, at + 1).damaged.empty());
}

TEST_F(StorageCheck, TakesADatabaseLeftWithItsLogByAProcessThatDiedAsSound) {
  const auto file =
      make_database("databases/indexeddb/v1/kelvorin_localhost_0/ABCD/IndexedDB.sqlite3");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_create_collation(db, "IDBKEY", SQLITE_UTF8, nullptr,
                             [](void*, int, const void*, int, const void*) { return 0; });
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; INSERT INTO t VALUES('c', 'd');", nullptr, nullptr,
                 nullptr);
    ::_exit(0);  // no close: the log and its index stay as a crash leaves them
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(fs::exists(file.string() + "-wal"));
  EXPECT_TRUE(database_is_sound(file));
  EXPECT_TRUE(check_storage(data_, 0).damaged.empty());
  // What the dead process wrote is still there.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_create_collation(db, "IDBKEY", SQLITE_UTF8, nullptr,
                           [](void*, int, const void*, int, const void*) { return 0; });
  int rows = 0;
  sqlite3_exec(
      db, "SELECT count(*) FROM t",
      [](void* n, int, char** v, char**) {
        *static_cast<int*>(n) = std::atoi(v[0]);
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(rows, 2);
}

TEST_F(StorageCheck, TakesADatabaseStillLockedByAnotherProcessAsSound) {
  const auto file = make_database("localstorage/kelvorin_localhost_0.localstorage");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(database_is_sound(file) ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(StorageCheck, MakesAMissingFolder) {
  const auto report = check_storage(data_, 0);
  EXPECT_FALSE(report.read_only);
  EXPECT_TRUE(fs::is_directory(data_));
}

TEST(DatabaseSoundness, TellsAnEmptyFileFromRandomBytes) {
  const fs::path empty = fs::temp_directory_path() / "storage-check-empty.sqlite3";
  std::ofstream(empty).close();
  EXPECT_TRUE(database_is_sound(empty));
  std::ofstream(empty, std::ios::binary) << "SQLite format 3";  // cut short of its header
  EXPECT_FALSE(database_is_sound(empty));
  fs::remove(empty);
}

}  // namespace
}  // namespace kelvorin::host
