// The one file writer: a target is replaced whole or left as it was, and
// nothing is left beside it either way.

#include "atomic_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "child_support.hpp"
#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_file;
using test::TempDir;

// Uses `lstat`, so a symbolic link is reported as itself. The link test depends on this: a
// followed link would look like a regular file there.
struct stat stat_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Gives the folder descriptor that the `_at` functions work in; the caller closes it.
// `O_DIRECTORY` makes the call fail on anything but a folder.
int open_folder(const fs::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The child's checks: empty when all held.
std::string expect_untouched(const fs::path& dir, const std::string& before) {
  if (read_file(dir / "target.txt") != before) return "the target changed";
  // The list must match exactly, so both a leftover temporary file and a missing target are
  // reported.
  if (names_in(dir) != std::vector<std::string>{"target.txt"}) return "something is left beside it";
  return "";
}

TEST(AtomicFile, WritesANewFileWithTheUsualPermissionsAndNothingBeside) {
  TempDir dir("kv-atomic");
  // With the mask fixed at 022, a usual new file gets 0666 without 022, which is 0644, whatever
  // mask the tests were started with. The old mask is put back before the first assertion can
  // leave the test.
  const mode_t mask = ::umask(022);
  const auto failed = write_file_atomically((dir.path() / "new.txt").string(), "fresh\n");
  ::umask(mask);
  ASSERT_FALSE(failed) << failed->os_message();
  EXPECT_EQ(read_file(dir.path() / "new.txt"), "fresh\n");
  EXPECT_EQ(stat_of(dir.path() / "new.txt").st_mode & 07777, 0644u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"new.txt"});
}

TEST(AtomicFile, AReplacedFileKeepsItsPermissionsEvenWhenReadOnly) {
  // None of these modes is the 0644 of a new file, so each must have been taken from the old
  // target. 0444 shows that the target itself need not be writable, as it is replaced and not
  // opened for writing.
  for (const mode_t mode : {0640u, 0444u, 0755u}) {
    TempDir dir("kv-atomic");
    const fs::path target = dir.path() / "target.txt";
    test::write_file(target, "old\n");
    ::chmod(target.c_str(), mode);
    const auto failed = write_file_atomically(target.string(), "new\n");
    ASSERT_FALSE(failed) << failed->os_message();
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(stat_of(target).st_mode & 07777, mode);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"target.txt"});
  }
}

TEST(AtomicFile, AReadOnlyFolderFailsAtTheNewFileAndLeavesTheTargetAlone) {
  TempDir dir("kv-atomic");
  test::write_file(dir.path() / "target.txt", "old\n");
  ::chmod(dir.path().c_str(), 0555);
  // Restores the folder's permissions on every way out of the test. It is declared after `dir` and
  // so destroyed before it, which leaves the folder writable when `dir` goes.
  struct Writable {
    const fs::path& path;
    ~Writable() { ::chmod(path.c_str(), 0755); }
  } writable{dir.path()};
  EXPECT_CHILD([&] {
    // Root would pass over the folder's mode and the write would succeed, so the child gives up
    // those powers first.
    if (auto dropped = test::drop_file_powers(); !dropped.empty()) return dropped;
    const auto failed = write_file_atomically((dir.path() / "target.txt").string(), "new\n");
    if (!failed) return std::string("the write succeeded");
    // The failure must come at the very first step, creating the new file in the folder, before
    // anything is written.
    if (failed->step != AtomicStep::kCreate || failed->os_error != EACCES) {
      return "failed at step " + std::to_string(static_cast<int>(failed->step)) + ": " +
             failed->os_message();
    }
    return expect_untouched(dir.path(), "old\n");
  });
}

TEST(AtomicFile, AFullFileSystemLeavesTheTargetAsItWas) {
  TempDir dir("kv-atomic");
  EXPECT_CHILD([&] {
    if (auto mounted = test::mount_small_tmpfs(dir.path(), 64 * 1024); !mounted.empty()) {
      return mounted;
    }
    // The target is written after the mount, so that it lies on the small file system; a file
    // written earlier would be hidden beneath it.
    test::write_file(dir.path() / "target.txt", "old\n");
    // 256 KiB cannot fit in the 64 KiB file system, so space runs out while the new content is
    // being stored.
    const auto failed =
        write_file_atomically((dir.path() / "target.txt").string(), std::string(256 * 1024, 'x'));
    if (!failed) return std::string("the write succeeded");
    if (failed->os_error != ENOSPC) return "failed with " + failed->os_message();
    return expect_untouched(dir.path(), "old\n");
  });
}

// Where no small file system can be mounted this still makes the system
// refuse a write half way: the file size limit.
TEST(AtomicFile, AWriteRefusedHalfWayLeavesTheTargetAsItWas) {
  TempDir dir("kv-atomic");
  test::write_file(dir.path() / "target.txt", "old\n");
  EXPECT_CHILD([&] {
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return `EFBIG`, which the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Of the 64 KiB to write, at most 16 KiB fit, so a partly written new file exists when the
    // error comes. The limit holds for the whole process, which is why it is set in the child.
    const struct rlimit limit { 16 * 1024, 16 * 1024 };
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
    const int folder = open_folder(dir.path());
    const auto failed = write_file_atomically_at(folder, "target.txt", std::string(64 * 1024, 'x'));
    ::close(folder);
    if (!failed) return std::string("the write succeeded");
    if (failed->step != AtomicStep::kWrite || failed->os_error != EFBIG) {
      return "failed with " + failed->os_message();
    }
    return expect_untouched(dir.path(), "old\n");
  });
}

TEST(AtomicFile, ACopyKeepsTheBytesPermissionsAndModificationTime) {
  TempDir dir("kv-atomic");
  fs::create_directory(dir.path() / "out");
  std::string bytes;
  // As 7 is odd, the values run through all 256 byte values before they repeat, so zero bytes and
  // line breaks are copied too.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7 % 256);
  test::write_file(dir.path() / "source.bin", bytes);
  ::chmod((dir.path() / "source.bin").c_str(), 0750);
  // The first entry is the access time, the second the modification time. The fraction of a second
  // is set so that a copy keeping only whole seconds would fail.
  const struct timespec when[2] = {{1600000000, 123456789}, {1600000000, 123456789}};
  ::utimensat(AT_FDCWD, (dir.path() / "source.bin").c_str(), when, 0);

  // The copy works from an open source and an open destination folder. Both descriptors stay the
  // caller's and are closed before the assertions, which may end the test early.
  const int source = ::open((dir.path() / "source.bin").c_str(), O_RDONLY | O_CLOEXEC);
  const int folder = open_folder(dir.path() / "out");
  const auto failed = copy_file_atomically_at(source, folder, "copy.bin");
  ::close(source);
  ::close(folder);
  ASSERT_FALSE(failed) << failed->os_message();
  const fs::path copy = dir.path() / "out" / "copy.bin";
  // `cmp -s` exits with 0 only when both files have the same bytes, so the copy is judged by an
  // outside tool.
  EXPECT_EQ(
      std::system(("cmp -s '" + (dir.path() / "source.bin").string() + "' '" + copy.string() + "'")
                      .c_str()),
      0);
  const auto st = stat_of(copy);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(names_in(dir.path() / "out"), std::vector<std::string>{"copy.bin"});
}

TEST(AtomicFile, WithoutReplaceAnExistingTargetStaysAndTheNewFileGoes) {
  TempDir dir("kv-atomic");
  test::write_file(dir.path() / "target.txt", "old\n");
  const int folder = open_folder(dir.path());
  AtomicOptions options;
  options.replace = false;
  const auto failed = write_file_atomically_at(folder, "target.txt", "new\n", options);
  ::close(folder);
  ASSERT_TRUE(failed);
  // The refusal is expected at the last step, when the new file already exists under another name.
  // The check of the folder below therefore also proves that this file was removed again.
  EXPECT_EQ(failed->step, AtomicStep::kRename);
  EXPECT_EQ(failed->os_error, EEXIST);
  EXPECT_EQ(expect_untouched(dir.path(), "old\n"), "");
}

// A link in the target's place is replaced itself; what it points to, outside
// the folder, is never written.
TEST(AtomicFile, ALinkInThePlaceOfTheTargetIsReplacedNotFollowed) {
  TempDir dir("kv-atomic");
  fs::create_directory(dir.path() / "inside");
  test::write_file(dir.path() / "outside.txt", "canary\n");
  // The link leads out of the folder that is opened below, so a write through it would change the
  // canary text.
  fs::create_symlink(dir.path() / "outside.txt", dir.path() / "inside" / "target.txt");
  const int folder = open_folder(dir.path() / "inside");
  const auto failed = write_file_atomically_at(folder, "target.txt", "new\n");
  ::close(folder);
  ASSERT_FALSE(failed) << failed->os_message();
  EXPECT_EQ(read_file(dir.path() / "outside.txt"), "canary\n");
  // The entry must now be a regular file. Reading the new text back would not be enough, since
  // that would also work through a link.
  EXPECT_TRUE(S_ISREG(stat_of(dir.path() / "inside" / "target.txt").st_mode));
  EXPECT_EQ(read_file(dir.path() / "inside" / "target.txt"), "new\n");
}

}  // namespace
}  // namespace kelvorin::engine
