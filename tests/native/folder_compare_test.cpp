// Folder comparison: trees built by shell, each checked against `diff -rq`
// (with --no-dereference, since links are compared as links), then the
// session's commands end to end: pages, reading a pair as it is now, the
// watcher marking a changed row, and "再比較".

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "command_table.hpp"
#include "folder_pairing.hpp"
#include "folder_session.hpp"
#include "native_engine_state.hpp"
#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

using test::run_script;
using test::TempDir;
namespace fs = std::filesystem;

// The arenas travel with the rows because the rows' paths point into them. A row used after its
// arenas are gone would have a dangling path.
struct Tree {
  std::vector<FolderRow> rows;
  std::vector<std::shared_ptr<const PathArena>> paths;  // the rows' paths
  std::vector<FolderSkipEntry> skips;
  std::string notice;
};

// Does what a session does, without the session: walk each side, then pair the two lists and
// compare the files that both have. `limit` bounds both the walks and the pairing, and `follow`
// must be the same for walking and for opening files.
Tree compare_trees(const fs::path& a, const fs::path& b, bool follow, std::size_t limit,
                   unsigned threads = 4) {
  // All later lookups start from these two descriptors, so they stay open until pair_walks has
  // returned, as its worker threads open files through them.
  const int la = ::open(a.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int lb = ::open(b.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  WalkOptions options{limit, follow};
  auto left = walk_folder(la, options, CancelToken());
  auto right = walk_folder(lb, options, CancelToken());
  EXPECT_TRUE(left.ok() && right.ok());
  auto result = pair_walks(
      *left, *right,
      [&](const std::string& p) { return compare_file_pair(la, lb, p, follow, CancelToken()); },
      threads, CancelToken(), limit);
  ::close(la);
  ::close(lb);
  return {result.rows, result.paths, result.skips, result.notice};
}

// What `diff -rq` says, by relative path.
struct DiffSays {
  std::set<std::string> differ;      // "Files … differ" (contents or link targets)
  std::set<std::string> left_only;   // "Only in a…"
  std::set<std::string> right_only;  // "Only in b…"
  std::set<std::string> kinds;       // "File a/X is a … while file b/X is a …"
  std::set<std::string> other;       // errors
};

// Runs the real diff on a/ and b/ and sorts its messages into sets. The parsing relies on names
// that contain neither " and b/" nor ": ", which holds for the trees built here.
DiffSays run_diff(const fs::path& root, const std::string& flags, const std::string& as_user = "") {
  // The output lies next to a/ and b/, not inside them, so diff does not find it as a file of one
  // side.
  const fs::path out = root / "diff.out";
  // Only diff itself runs as the other user. The shell opens diff.out before that, with its own
  // rights, so the other user needs no right to write here.
  const std::string prefix =
      as_user.empty() ? ""
                      : "setpriv --reuid=" + as_user + " --regid=" + as_user + " --clear-groups ";
  // diff exits with 1 when it finds differences, which is no failure here, hence `|| true`.
  // LC_ALL=C fixes the wording of the messages that are parsed below.
  EXPECT_TRUE(run_script(prefix + "diff -rq " + flags + " a b > diff.out 2>&1 || true", {}, root,
                         {"LC_ALL=C", "PATH=/usr/bin:/bin:/usr/sbin:/sbin"}));
  DiffSays says;
  std::istringstream lines(test::read_file(out));
  for (std::string line; std::getline(lines, line);) {
    auto strip = [](std::string p) { return p.substr(2); };  // "a/" or "b/"
    if (line.rfind("Files ", 0) == 0 || line.rfind("Symbolic links ", 0) == 0) {
      // In "Files a/t and b/t differ" the name starts at index 6 and ends at 9, which gives "a/t"
      // and, once stripped, "t".
      const auto start = line.find(" a/") + 1;
      const auto and_at = line.find(" and b/");
      says.differ.insert(strip(line.substr(start, and_at - start)));
    } else if (line.rfind("Only in ", 0) == 0) {
      // "Only in a/sub: y" becomes "sub/y", while "Only in a: x" has no folder part and becomes
      // "x". The first letter says which side it is.
      const auto colon = line.find(": ");
      std::string dir = line.substr(8, colon - 8);
      const std::string name = line.substr(colon + 2);
      const bool left = dir[0] == 'a';
      dir = dir.size() > 1 ? dir.substr(2) + "/" : "";
      (left ? says.left_only : says.right_only).insert(dir + name);
    } else if (line.rfind("File a/", 0) == 0 && line.find(" while file b/") != std::string::npos) {
      // For "File a/p is a fifo while file b/p is a fifo", the text from index 7 up to " is a" is
      // "p".
      says.kinds.insert(line.substr(7, line.find(" is a") - 7));
    } else {
      says.other.insert(line);
    }
  }
  return says;
}

// The slash is added before the prefix is compared, so "ab" does not count as lying under "a",
// while "a/x" does.
bool under_any(const std::string& path, const std::set<std::string>& roots) {
  for (const auto& r : roots) {
    if (path == r || path.rfind(r + "/", 0) == 0) return true;
  }
  return false;
}

struct Case {
  const char* name;
  const char* script;  // run in a fresh folder; builds a/ and b/
};

// Every case: the files whose bytes differ are exactly those diff names; every
// one-sided row lies under one of diff's "Only in" entries and each of those
// is accounted for by a row or a skip.
class FolderCases : public ::testing::TestWithParam<Case> {};

TEST_P(FolderCases, AgreeWithDiff) {
  TempDir dir("kelvorin-folders");
  ASSERT_TRUE(run_script(GetParam().script, {}, dir.path(), {}));
  // The limit is far above the size of these trees, so nothing is cut and the whole of both sides
  // can be checked.
  const Tree tree = compare_trees(dir.path() / "a", dir.path() / "b", false, 1'000'000);
  const DiffSays says = run_diff(dir.path(), "--no-dereference");
  std::set<std::string> bytes_differ, left_only, right_only, accounted;
  for (const auto& row : tree.rows) {
    // Each row counts as accounted for whatever its status, and so does each skip added after the
    // loop.
    accounted.emplace(row.path);
    // Only pairs of one kind can appear in diff's list of differing files. Folders have no bytes
    // of their own, and links are compared by their targets.
    if (row.has_left && row.has_right && row.left_kind == row.right_kind &&
        row.left_kind != WalkKind::kFolder && !row.verdict.bytes_equal) {
      bytes_differ.emplace(row.path);
    }
    if (row.status == FolderStatus::kLeftOnly) left_only.emplace(row.path);
    if (row.status == FolderStatus::kRightOnly) right_only.emplace(row.path);
  }
  for (const auto& skip : tree.skips) accounted.insert(skip.path);
  EXPECT_EQ(bytes_differ, says.differ);
  // Below an entry whose kinds differ, diff looks no further; its contents are one-sided.
  std::set<std::string> left_roots = says.left_only, right_roots = says.right_only;
  // When a/k is a folder and b/k a file, diff reports just k, while the comparison also lists
  // k/inside as left-only. Taking k as a root allows for that.
  left_roots.insert(says.kinds.begin(), says.kinds.end());
  right_roots.insert(says.kinds.begin(), says.kinds.end());
  for (const auto& p : left_only) EXPECT_TRUE(under_any(p, left_roots)) << p;
  for (const auto& p : right_only) EXPECT_TRUE(under_any(p, right_roots)) << p;
  std::set<std::string> mismatched;
  for (const auto& row : tree.rows) {
    if (row.has_left && row.has_right && row.left_kind != row.right_kind)
      mismatched.emplace(row.path);
  }
  std::set<std::string> special_pairs;  // two special files: diff says so too, we skip both
  // A path that diff reports for its kinds but that has no row of two kinds must be found among
  // the skips instead.
  for (const auto& k : says.kinds) {
    if (!mismatched.count(k)) special_pairs.insert(k);
  }
  // Exactly two skips, because each side reports its own entry under the same path.
  for (const auto& k : special_pairs) {
    EXPECT_TRUE(std::count_if(tree.skips.begin(), tree.skips.end(),
                              [&](const FolderSkipEntry& e) { return e.path == k; }) == 2)
        << k;
  }
  // A folder that diff names only once may be represented by its contents, so an entry at or below
  // the path is enough.
  for (const auto& p : says.left_only) {
    EXPECT_TRUE(std::any_of(accounted.begin(), accounted.end(), [&](const std::string& a) {
      return under_any(a, {p});
    })) << p;
  }
  // A pair whose bytes differ is never the same, unless it is a text that
  // differs only in its line endings or final break and decodes exactly.
  for (const auto& row : tree.rows) {
    if (row.status == FolderStatus::kSame && !row.verdict.bytes_equal) {
      EXPECT_EQ(row.verdict.content, PairContent::kText) << row.path;
      EXPECT_TRUE(row.verdict.has_stats) << row.path;
    }
  }
}

// The doubled backslashes reach the shell as single ones, and its printf turns the octal escapes
// into bytes. That is how names and contents that are not valid UTF-8 get onto the disk from plain
// ASCII source.
const Case kCases[] = {
    {"equal",
     "mkdir -p a/sub b/sub; printf 'x\\n' > a/x; cp a/x b/x; printf 'y' > a/sub/y;"
     "cp a/sub/y b/sub/y"},
    {"changed", "mkdir a b; printf 'one\\ntwo\\n' > a/t; printf 'one\\n2\\n' > b/t"},
    {"same_size_different_bytes", "mkdir a b; printf 'abcd' > a/t; printf 'abce' > b/t"},
    {"non_utf8_names_and_contents",
     "mkdir a b; printf 'caf\\351\\n' > a/\"$(printf 'n\\351')\";"
     "printf 'caf\\350\\n' > b/\"$(printf 'n\\351')\"; printf '\\223\\372\\225\\164' > a/sj;"
     "printf '\\214\\216\\225\\164' > b/sj"},
    {"nfc_nfd_names",
     "mkdir a b; printf 1 > a/\"$(printf '\\303\\251')\";"
     "printf 1 > b/\"$(printf 'e\\314\\201')\""},
    {"case_only_names", "mkdir a b; printf 1 > a/Readme; printf 1 > b/README"},
    {"symlink_loop",
     "mkdir -p a/d b/d; ln -s .. a/d/up; ln -s .. b/d/up; ln -s self a/self;"
     "ln -s self b/self"},
    {"dangling_link", "mkdir a b; ln -s missing a/l; ln -s other b/l; ln -s gone a/only"},
    {"fifo", "mkdir a b; mkfifo a/p; mkfifo b/p; mkfifo a/q; printf 1 > b/q"},
    {"empty_folders",
     "mkdir -p a/empty b/empty a/left_empty b/full; printf 1 > b/full/f;"
     "mkdir a/full"},
    {"kinds_differ", "mkdir -p a/k b; printf 1 > b/k; printf 1 > a/k/inside"},
    {"line_endings_only", "mkdir a b; printf 'x\\r\\ny\\r\\n' > a/t; printf 'x\\ny' > b/t"},
    {"one_sided_folder", "mkdir -p a/deep/er b; printf 1 > a/deep/er/f; printf 2 > a/deep/g"},
};

// The case's name becomes part of the test's name, so it must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Trees, FolderCases, ::testing::ValuesIn(kCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Null means that the path has no row, so callers assert on it first. The pointer leads into the
// tree and is good only while the tree lives.
const FolderRow* row_named(const Tree& tree, const std::string& path) {
  for (const auto& row : tree.rows) {
    if (row.path == path) return &row;
  }
  return nullptr;
}

// The side is part of the search because one path can be skipped on the left and on the right.
const FolderSkipEntry* skip_named(const Tree& tree, const std::string& path, bool left) {
  for (const auto& s : tree.skips) {
    if (s.path == path && s.left == left) return &s;
  }
  return nullptr;
}

TEST(FolderEntries, EveryKindIsAccountedForWithItsReason) {
  TempDir dir("kelvorin-folders");
  ASSERT_TRUE(run_script(
      "mkdir -p a/empty b/empty; mkfifo a/p; mkfifo b/p; ln -s missing a/l; ln -s missing b/l;"
      "ln -s . a/up; ln -s . b/up; printf 'x\\r\\n' > a/t; printf 'x\\n' > b/t;"
      "printf '\\223\\372\\n' > a/sj; printf '\\214\\216\\n' > b/sj",
      {}, dir.path(), {}));
  const Tree tree = compare_trees(dir.path() / "a", dir.path() / "b", false, 1'000'000);
  // Folders that are empty on both sides get a row of their own, or nothing in the result would
  // mention them.
  ASSERT_NE(row_named(tree, "empty"), nullptr);
  EXPECT_EQ(row_named(tree, "empty")->status, FolderStatus::kSame);
  ASSERT_NE(skip_named(tree, "p", true), nullptr);
  EXPECT_EQ(skip_named(tree, "p", true)->label, "特殊ファイル");
  ASSERT_NE(row_named(tree, "l"), nullptr);
  // Not followed, a link is compared by its target text, so two links to the same target are the
  // same even though nothing exists there.
  EXPECT_EQ(row_named(tree, "l")->left_kind, WalkKind::kLink);
  EXPECT_EQ(row_named(tree, "l")->status, FolderStatus::kSame);
  // Line endings alone keep an exactly decoded text the same, though its bytes differ.
  ASSERT_NE(row_named(tree, "t"), nullptr);
  EXPECT_EQ(row_named(tree, "t")->status, FolderStatus::kSame);
  EXPECT_FALSE(row_named(tree, "t")->verdict.bytes_equal);
  ASSERT_NE(row_named(tree, "sj"), nullptr);
  EXPECT_EQ(row_named(tree, "sj")->status, FolderStatus::kDifferent);

  // Followed, the link to the folder above is a loop, and the dangling link stays a link.
  const Tree followed = compare_trees(dir.path() / "a", dir.path() / "b", true, 1'000'000);
  ASSERT_NE(skip_named(followed, "up", true), nullptr);
  EXPECT_EQ(skip_named(followed, "up", true)->reason, "link-loop");
  ASSERT_NE(row_named(followed, "l"), nullptr);
  EXPECT_EQ(row_named(followed, "l")->left_kind, WalkKind::kLink);
}

TEST(FolderEntries, ALimitCutsThePairSetNotOneSide) {
  TempDir dir("kelvorin-folders");
  ASSERT_TRUE(
      run_script("mkdir a b; for i in 0 1 2 3 4 5 6 7 8 9; do printf $i > a/f$i;"
                 "printf $i > b/f$i; done; printf x > b/f00",
                 {}, dir.path(), {}));
  // The right side has one more name early on, so it reaches the limit at an
  // earlier path than the left: the left's files beyond it are left out, not right-only.
  const Tree tree = compare_trees(dir.path() / "a", dir.path() / "b", false, 4);
  // In path order the right side's first four names are f0, f00, f1 and f2, and the left's are f0,
  // f1, f2 and f3. The cut falls after f2, where both sides are fully known, so f3 must not be
  // reported as left-only.
  for (const auto& row : tree.rows) {
    EXPECT_NE(row.status, FolderStatus::kLeftOnly) << row.path;
  }
  ASSERT_NE(row_named(tree, "f00"), nullptr);
  EXPECT_EQ(row_named(tree, "f00")->status, FolderStatus::kRightOnly);
  // The rows are f0, f00, f1 and f2: the limit counts the paired paths, not the files of each
  // side.
  EXPECT_EQ(tree.rows.size(), 4u);
  EXPECT_NE(tree.notice.find("上限（4 項目）"), std::string::npos) << tree.notice;
  EXPECT_NE(tree.notice.find("「f2」より後"), std::string::npos) << tree.notice;
}

TEST(FolderEntries, OpeningBelowTheFolderNeverLeavesIt) {
  TempDir dir("kelvorin-folders");
  ASSERT_TRUE(
      run_script("mkdir -p a/in; printf secret > outside; ln -s ../outside a/in/l;"
                 "ln -s .. a/up; printf ok > a/in/f",
                 {}, dir.path(), {}));
  const int root = ::open((dir.path() / "a").c_str(), O_RDONLY | O_DIRECTORY);
  // An ordinary file must still open; otherwise the refusals below could come from a function that
  // refuses everything.
  int fd = open_below(root, "in/f", false);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  // Four ways out: a leading "..", a link to a file outside, a folder link that leads upwards, and
  // ".." steps that first go down. The file exists in each case, so a refusal cannot be put down
  // to a wrong path.
  for (const char* path : {"../outside", "in/l", "up/outside", "in/../../outside"}) {
    fd = open_below(root, path, false);
    EXPECT_LT(fd, 0) << path;
    if (fd >= 0) ::close(fd);
  }
  ::close(root);
}

TEST(FolderEntries, UnreadableEntriesSayWhyAsAnUnprivilegedUser) {
  // A user who is not root but can read this file has rights beyond the usual ones, and mode 000
  // might not stop them.
  if (::geteuid() != 0 && ::access("/etc/shadow", R_OK) == 0) GTEST_SKIP() << "odd privileges";
  TempDir dir("kelvorin-folders");
  // The modes are taken away last, after the files are written. The folder itself is opened to
  // others, since the child and diff enter it as another user.
  ASSERT_TRUE(
      run_script("mkdir -p a/locked b/locked; printf 1 > a/locked/f; printf 1 > b/locked/f;"
                 "printf s > a/secret; printf s > b/secret; chmod 000 a/secret a/locked;"
                 "chmod 755 a b; chmod o+rx .",
                 {}, dir.path(), {}));
  // Root reads everything, so the walk runs in a child that has given up root.
  int pipe_fds[2];
  // The child's results come back as text through this pipe. Failed expectations in the child
  // would not reach the parent's test result.
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The groups go before the user id, because a process that has given up root may no longer
    // change its groups. If any step fails the child exits with 2, which the parent's check of the
    // exit status catches.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
         ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(2);
    }
    // One thread is enough here and keeps the work in the forked child simple.
    const Tree tree = compare_trees(dir.path() / "a", dir.path() / "b", false, 1000, 1);
    std::string out;
    for (const auto& s : tree.skips) {
      out += s.path + "|" + (s.left ? "left" : "right") + "|" + s.label + "|" + s.detail + "\n";
    }
    ::write(pipe_fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  // The parent has closed its own writing end by now. As long as any copy of it stayed open, the
  // loop below would never see the end of the data.
  std::string got;
  char buffer[4096];
  // Everything is read before the parent waits for the child. The other way round, a child with
  // more output than the pipe holds would block, and both would wait for ever.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The expected detail is the system's own text for this error, asked for at run time instead of
  // written out here.
  const std::string denied = std::strerror(EACCES);
  EXPECT_NE(got.find("locked|left|読み取り権限がありません|" + denied), std::string::npos) << got;
  EXPECT_NE(got.find("secret|left|読み取り権限がありません|" + denied), std::string::npos) << got;
  // diff, as the same user, fails on the same two entries.
  const DiffSays says = run_diff(dir.path(), "--no-dereference", ::geteuid() == 0 ? "65534" : "");
  std::string other;
  for (const auto& line : says.other) other += line + "\n";
  EXPECT_NE(other.find("a/locked"), std::string::npos) << other;
  EXPECT_NE(other.find("a/secret"), std::string::npos) << other;
  // Gives the owner the rights back, since a folder of mode 000 cannot be listed and so cannot be
  // emptied by an ordinary user.
  ASSERT_TRUE(run_script("chmod -R u+rwx a", {}, dir.path(), {}));
}

struct BytePair {
  const char* name;
  std::string left, right;
  bool same;
  // Compared only when the bytes differ, so it has no meaning for a pair of equal files.
  const char* left_encoding;
  PairContent content;
};

// Decided from the bytes alone: `cmp` says whether they differ; only texts
// decoded exactly that differ in line endings or a final break stay the same.
TEST(FolderContents, BytesDecideAndTextsSayTheirEncoding) {
  const std::string sjis_day = "\x93\xfa\x95\x74\n", sjis_month = "\x8c\x8e\x95\x74\n";
  // The literals are split after the byte-order mark because a hex escape takes in every hex digit
  // that follows, and the letter a is one. The lengths are given because the text holds zero
  // bytes: 2 + 3 * 2 is 8 and 2 + 2 * 2 is 6.
  const std::string utf16_crlf(
      "\xff\xfe"
      "a\0\r\0\n\0",
      8),
      utf16_lf(
          "\xff\xfe"
          "a\0\n\0",
          6);
  // Text that decodes exactly may be the same in spite of other line endings. A single byte that
  // does not decode makes the pair binary, and then the bytes alone count.
  const BytePair pairs[] = {
      {"equal", "a\n", "a\n", true, "", PairContent::kText},
      {"changed", "a\n", "b\n", false, "UTF-8", PairContent::kText},
      {"crlf_only", "a\r\nb\r\n", "a\nb", true, "UTF-8", PairContent::kText},
      {"invalid_utf8_one_byte", "a\xff\n", "a\xfe\n", false, "バイト列", PairContent::kBinary},
      {"latin1", "caf\xe9\n", "caf\xe8\n", false, "バイト列", PairContent::kBinary},
      {"shift_jis", sjis_day, sjis_month, false, "Shift_JIS", PairContent::kText},
      {"utf16_line_endings", utf16_crlf, utf16_lf, true, "UTF-16 LE", PairContent::kText},
      {"nul_bytes", std::string("a\0b", 3), std::string("a\0c", 3), false, "バイト列",
       PairContent::kBinary},
  };
  TempDir dir("kelvorin-folders");
  for (const auto& p : pairs) {
    test::write_file(dir.path() / "l", p.left);
    test::write_file(dir.path() / "r", p.right);
    // Plain copies named l and r are made for cmp, so the answer of the outside tool does not
    // depend on how the pair is laid out for the comparison.
    const bool cmp_same = run_script("cmp -s l r", {}, dir.path(), {"PATH=/usr/bin:/bin"});
    // Checks the tool itself: if cmp could not run, the equal pair would fail here and not mislead
    // the checks below.
    EXPECT_EQ(cmp_same, p.left == p.right) << p.name;
    const int root = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    std::string name = std::string(p.name) + ".txt";
    test::write_file(dir.path() / name, p.left);
    const fs::path other = dir.path() / "other";
    // The comparison takes a single relative name under two roots, so the right file needs a
    // folder of its own. That this folder lies inside the left root does not matter, since only
    // the named file is opened.
    fs::create_directories(other);
    test::write_file(other / name, p.right);
    const int other_root = ::open(other.c_str(), O_RDONLY | O_DIRECTORY);
    const PairVerdict v = compare_file_pair(root, other_root, name, false, CancelToken());
    ::close(root);
    ::close(other_root);
    EXPECT_EQ(v.same, p.same) << p.name;
    EXPECT_EQ(v.bytes_equal, cmp_same) << p.name;
    EXPECT_EQ(v.content, p.content) << p.name;
    if (!cmp_same) {
      EXPECT_EQ(folder_encoding_label(v.left_encoding), p.left_encoding) << p.name;
    }
  }
}

TEST(FolderEntries, PathsKeptInTheArenaStayWhereTheyWereAdded) {
  PathArena arena;
  std::vector<std::pair<std::string, std::string_view>> kept;
  // The long paths come at k = 5, 10004, 20003 and 30002, each with ordinary ones around it, so
  // the arena has to go on with short paths after a large block.
  for (int k = 0; k < 40000; ++k) {
    // Now and then one longer than a block, which gets a block of its own.
    std::string path = k % 9999 == 5 ? std::string(300 * 1024, 'x') + std::to_string(k)
                                     : "d" + std::to_string(k % 97) + "/f" + std::to_string(k);
    kept.emplace_back(path, arena.add(path));
  }
  kept.emplace_back("", arena.add(""));
  // The views are compared only after all the paths were added. An arena that moved its text while
  // growing would leave the earlier views pointing at old memory.
  for (const auto& [path, view] : kept) ASSERT_EQ(view, path);
}

std::string repeated_to(std::size_t at, const std::string& piece) {
  // "a" bytes with a line break every 1000, `piece` at `at`, then "\nend\n".
  std::string out(at, 'a');
  // For `at` = 2500 the breaks are at 1000 and 2000. They keep the lines short while leaving
  // `piece` exactly at its offset.
  for (std::size_t k = 1000; k < at; k += 1000) out[k] = '\n';
  return out + piece + "\nend\n";
}

// Right for ASCII only: each character becomes its byte and a zero byte, low byte first, after the
// mark FF FE. "a\n" therefore takes six bytes.
std::string utf16le(const std::string& ascii) {
  std::string out = "\xff\xfe";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Pairs of bytes decided as a folder's files: `cmp` says whether the bytes
// differ, and where the pair is aligned as text its line counts are GNU
// diff's. Texts that differ only in line endings, a final break, a byte-order
// mark or their encoding are the same when both decode exactly.
TEST(FolderContents, BytePairsAgreeWithCmpAndDiff) {
  struct Case {
    const char* name;
    std::string left, right;
    bool same_text;  // the same although the bytes differ
  };
  // An offset one short of 1 MiB makes the first byte of the character the last of that MiB, and
  // the rest falls into the next. A reader that decoded blocks of that size separately would break
  // the character in two.
  const std::string mib_utf8_l = repeated_to((1 << 20) - 1, "\xe6\x97\xa5");
  const std::string mib_utf8_r = repeated_to((1 << 20) - 1, "\xe6\x97\xa6");
  // The flag is also false for pairs of equal bytes, such as utf16le_same, because cmp already
  // makes those the same. It is true only where decoding has to overrule the bytes.
  const Case cases[] = {
      {"changed_third_line", "1\n2\n3\n", "1\n2\nthree\n", false},
      {"final_break_only", "x\ny\n", "x\ny", true},
      {"crlf_only", "x\r\ny\r\n", "x\ny\n", true},
      {"bom_only", "\xef\xbb\xbf\xe8\xa1\x8c\n", "\xe8\xa1\x8c\n", true},
      {"shift_jis_against_utf8", "\x93\xfa\x95\x74\n", "\xe6\x97\xa5\xe4\xbb\x98\n", true},
      {"lone_invalid_bytes", "\xb1\n", "\xb2\n", false},
      {"same_invalid_byte", "\xb1\n", "\xb1\n", false},
      {"invalid_utf8_inside_text",
       "ok\nab\xff"
       "cd\n",
       "ok\nab\xfe"
       "cd\n",
       false},
      {"invalid_then_only_line_ending", "\xff\r\n", "\xff\n", false},
      {"invalid_then_crlf", "a\xff\r\n", "a\xff\n", false},
      {"euc_jp", "\xc6\xfc\xc9\xd5\n", "\xb7\xee\xc9\xd5\n", false},
      {"crlf_around_invalid", "x\r\n\xb1\r\n", "x\r\n\xb2\r\n", false},
      {"utf16le_changed", utf16le("a\nb\n"), utf16le("a\nc\n"), false},
      {"utf16le_same", utf16le("a\n"), utf16le("a\n"), false},
      {"utf8_split_at_1_mib", mib_utf8_l, mib_utf8_r, false},
      {"shift_jis_split_at_1_mib", repeated_to((1 << 20) - 1, "\x93\xfa"),
       repeated_to((1 << 20) - 1, "\x93\xfb"), false},
  };
  TempDir dir("kelvorin-folder-bytes");
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  const int la = ::open((dir.path() / "a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int lb = ::open((dir.path() / "b").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const auto& c : cases) {
    test::write_file(dir.path() / "a" / c.name, c.left);
    test::write_file(dir.path() / "b" / c.name, c.right);
    const std::string l = (dir.path() / "a" / c.name).string();
    const std::string r = (dir.path() / "b" / c.name).string();
    const bool cmp_same =
        run_script("cmp -s \"$1\" \"$2\"", {l, r}, dir.path(), {"PATH=/usr/bin:/bin"});
    const PairVerdict v = compare_file_pair(la, lb, c.name, false, CancelToken());
    EXPECT_EQ(v.bytes_equal, cmp_same) << c.name;
    EXPECT_EQ(v.same, cmp_same || c.same_text) << c.name;
    // A pair that was not aligned as text has no line counts to check, and equal files give diff
    // nothing to print.
    if (!v.has_stats || cmp_same) continue;
    // GNU diff's lines: "<" removed or modified on the left, ">" added or modified on the right.
    const fs::path counts = dir.path() / "counts";
    // The file of counts gets two lines, first the removed and then the added ones. grep prints 0
    // but exits with 1 when nothing matches, so each step ends in `|| true`. The -a makes diff
    // print lines even for bytes it would call binary.
    ASSERT_TRUE(run_script(
        "diff -a --minimal \"$1\" \"$2\" > \"$3.out\" || true;"
        "grep -c '^<' \"$3.out\" > \"$3\" || true; grep -c '^>' \"$3.out\" >> \"$3\" || true",
        {l, r, counts.string()}, dir.path(), {"PATH=/usr/bin:/bin"}));
    std::istringstream said(test::read_file(counts));
    std::uint64_t removed = 0, added = 0;
    said >> removed >> added;
    if (c.same_text) continue;  // diff sees the line endings; the comparison does not
    // diff shows a modified line as one "<" and one ">", so it counts on both sides. For
    // changed_third_line, one modified line gives 1 and 1.
    EXPECT_EQ(v.stats.removed + v.stats.modified, removed) << c.name;
    EXPECT_EQ(v.stats.added + v.stats.modified, added) << c.name;
  }
  ::close(la);
  ::close(lb);
}

// --- the session's commands ---------------------------------------------------

class StatusEvents final : public EventSink {
 public:
  void emit(std::string_view name, const Json& payload) override {
    // The sink receives the engine's other events too; only the folder status is of interest here.
    if (name != kFolderStatusEvent) return;
    std::lock_guard lock(mutex_);
    events_.push_back(payload);
    changed_.notify_all();
  }
  // Waits for an event that satisfies `test`.
  Json wait_for(const std::function<bool(const Json&)>& test) {
    std::unique_lock lock(mutex_);
    Json found;
    // The search covers every event so far, so one that came before the wait is found as well. A
    // test must therefore name the generation or state it means, or an older event will satisfy
    // it. The predicate runs with the lock held and must not call back into this object.
    changed_.wait(lock, [&] {
      for (const auto& e : events_) {
        if (test(e)) {
          found = e;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Json> events_;
};

TEST(FolderSessionCommands, ComparesPagesReadsWatchesAndComparesAgain) {
  TempDir dir("kelvorin-folders");
  ASSERT_TRUE(
      run_script("mkdir -p a/s b/s; printf 'one\\n' > a/s/t.txt; printf 'one\\n' > b/s/t.txt;"
                 "printf 'x\\n' > a/gone.txt; printf 'new\\n' > b/new.txt",
                 {}, dir.path(), {}));
  CommandTable table;
  register_all_commands(table);
  // Declared before the state, so it is destroyed after it and outlives whatever in the state
  // still sends events.
  StatusEvents events;
  NativeEngineState state;
  NoDialogs dialogs;
  CommandContext ctx{state, dialogs, events};
  auto left = table.call("native_open_folder", {{"path", (dir.path() / "a").string() + "/"}}, ctx);
  auto right = table.call("native_open_folder",
                          {{"path", (dir.path() / "b").string()}, {"label", "右の版"}}, ctx);
  ASSERT_TRUE(left.ok() && right.ok());
  // A trailing slash does not hide the folder's name; a label replaces it.
  EXPECT_EQ((*left)["name"], "a");
  EXPECT_EQ((*right)["name"], "右の版");
  auto started = table.call(
      "native_start_folder_comparison",
      {{"leftFolderId", (*left)["folderId"]}, {"rightFolderId", (*right)["folderId"]}}, ctx);
  ASSERT_TRUE(started.ok()) << started.error();
  const std::string id = (*started)["sessionId"];
  // The inner function copies what it uses, so it stays good after this one has returned. Each run
  // of the session has its own generation number, which keeps a wait from matching an earlier run.
  auto is = [&](const char* phase, int generation) {
    return [=](const Json& e) {
      return e["sessionId"] == id && e["phase"] == phase && e["generation"] == generation;
    };
  };
  Json done = events.wait_for(is("completed", 1));
  EXPECT_EQ(done["counts"]["leftOnly"], 1);
  EXPECT_EQ(done["counts"]["rightOnly"], 1);
  EXPECT_EQ(done["counts"]["same"], 1);
  auto page = table.call("native_get_folder_page",
                         {{"sessionId", id}, {"filter", "all"}, {"start", 0}}, ctx);
  ASSERT_TRUE(page.ok()) << page.error();
  // The three rows are the files in path order: gone.txt, new.txt and s/t.txt. The folder s exists
  // on both sides and has contents, and gets no row of its own.
  ASSERT_EQ((*page)["total"], 3);
  EXPECT_EQ((*page)["rows"][0]["path"], "gone.txt");
  EXPECT_EQ((*page)["rows"][2]["path"], "s/t.txt");
  // The search ignores upper and lower case and the spaces around the word, so " NEW " finds
  // new.txt.
  auto searched =
      table.call("native_get_folder_page",
                 {{"sessionId", id}, {"filter", "all"}, {"search", " NEW "}, {"start", 0}}, ctx);
  ASSERT_TRUE(searched.ok());
  EXPECT_EQ((*searched)["total"], 1);

  // The watcher sees an edit made outside and marks the row.
  const Json same_row = (*page)["rows"][2];
  // The edit has to wait until the watcher reports that it is running, since a change made before
  // that could go unseen and the next wait would never end.
  events.wait_for([&](const Json& e) {
    return e["sessionId"] == id && e["phase"] == "completed" && e["watching"] == true;
  });
  test::write_file(dir.path() / "b" / "s" / "t.txt", "one\ntwo\n");
  events.wait_for([&](const Json& e) { return e["sessionId"] == id && e["changedRows"] == 1; });
  // A change in the chosen folder itself is seen too.
  test::write_file(dir.path() / "a" / "gone.txt", "y\n");
  events.wait_for([&](const Json& e) { return e["sessionId"] == id && e["changedRows"] == 2; });
  auto changed = table.call("native_get_folder_page",
                            {{"sessionId", id}, {"filter", "changed"}, {"start", 0}}, ctx);
  ASSERT_TRUE(changed.ok());
  ASSERT_EQ((*changed)["total"], 2);
  EXPECT_EQ((*changed)["rows"][1]["path"], "s/t.txt");
  // An opened pair reads the file as it is now.
  auto now = table.call(
      "native_read_folder_entry",
      {{"sessionId", id}, {"generation", 1}, {"rowId", same_row["id"]}, {"side", "right"}}, ctx);
  ASSERT_TRUE(now.ok()) << now.error();
  // The row still belongs to generation 1, whose verdict was "same", but the text returned is
  // already the edited one.
  EXPECT_EQ((*now)["text"], "one\ntwo\n");
  EXPECT_EQ((*now)["encoding"], "UTF-8");

  // Only the marked rows are decided again when no name came or went.
  ASSERT_TRUE(
      table.call("native_recompare_folder", {{"sessionId", id}, {"onlyChanged", true}}, ctx).ok());
  Json partial = events.wait_for(is("completed", 2));
  // s/t.txt went from the same to different. gone.txt got new text but is still on the left only,
  // so that count stays. The marks are cleared because the marked rows have just been decided
  // again.
  EXPECT_EQ(partial["counts"]["different"], 1);
  EXPECT_EQ(partial["counts"]["leftOnly"], 1);
  EXPECT_EQ(partial["changed"], 0);
  auto moved = table.call("native_get_folder_page",
                          {{"sessionId", id}, {"filter", "different"}, {"start", 0}}, ctx);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ((*moved)["rows"][0]["path"], "s/t.txt");
  // "one" stands on both sides and "two" only on the right, which makes one added line.
  EXPECT_EQ((*moved)["rows"][0]["stats"]["added"], 1);

  // A new name needs both trees walked again; "再比較" with marks falls back to that.
  events.wait_for([&](const Json& e) {
    return e["sessionId"] == id && e["generation"] == 2 && e["phase"] == "completed" &&
           e["watching"] == true;
  });
  // Again the file is written only once the watcher of the new generation runs.
  test::write_file(dir.path() / "a" / "added.txt", "a\n");
  events.wait_for([&](const Json& e) {
    // The new file has no row yet, so the change is counted but no row is marked. It is this
    // difference that tells the next run that marked rows are not enough.
    return e["sessionId"] == id && e["generation"] == 2 && e["changed"] == 1 &&
           e["changedRows"] == 0;
  });
  ASSERT_TRUE(
      table.call("native_recompare_folder", {{"sessionId", id}, {"onlyChanged", true}}, ctx).ok());
  Json walked = events.wait_for(is("completed", 3));
  // gone.txt and the new added.txt.
  EXPECT_EQ(walked["counts"]["leftOnly"], 2);

  // "再比較" reads both trees again.
  ASSERT_TRUE(table.call("native_recompare_folder", {{"sessionId", id}}, ctx).ok());
  // Without onlyChanged the run is a full one, and it too takes a new generation number although
  // nothing on disk has changed.
  Json again = events.wait_for(is("completed", 4));
  EXPECT_EQ(again["counts"]["different"], 1);
  EXPECT_EQ(again["changed"], 0);
  // Row ids belong to one generation. Generation 4 is current, so a request for a row of
  // generation 3 is refused even though the session is alive.
  auto stale =
      table.call("native_read_folder_entry",
                 {{"sessionId", id}, {"generation", 3}, {"rowId", 0}, {"side", "left"}}, ctx);
  EXPECT_FALSE(stale.ok());
  ASSERT_TRUE(table.call("native_release_folder_session", {{"sessionId", id}}, ctx).ok());
  // A released session is unknown to the commands from then on.
  EXPECT_FALSE(table.call("native_get_folder_status", {{"sessionId", id}}, ctx).ok());
  state.shut_down();
}

TEST(FolderSessionCommands, DocumentsWhoseBytesDifferAreDecidedByTheTextsThePageExtracts) {
  TempDir dir("kelvorin-folder-docs");
  // Equal bytes are the same without asking; the page is asked only for the others.
  ASSERT_TRUE(
      run_script("mkdir a b; printf 'PK1' > a/same.docx; printf 'PK1' > b/same.docx;"
                 "printf 'PK2' > a/text.docx; printf 'PK3' > b/text.docx;"
                 "printf '%%PDF1' > a/report.pdf; printf '%%PDF2' > b/report.pdf;"
                 "printf 'X1' > a/bad.xlsx; printf 'X2' > b/bad.xlsx",
                 {}, dir.path(), {}));
  CommandTable table;
  register_all_commands(table);
  StatusEvents events;
  NativeEngineState state;
  NoDialogs dialogs;
  CommandContext ctx{state, dialogs, events};
  auto left = table.call("native_open_folder", {{"path", (dir.path() / "a").string()}}, ctx);
  auto right = table.call("native_open_folder", {{"path", (dir.path() / "b").string()}}, ctx);
  ASSERT_TRUE(left.ok() && right.ok());
  // The files are not real documents; their contents are a few bytes, and the texts that decide
  // them are supplied by the test in place of the page.
  auto started = table.call(
      "native_start_folder_comparison",
      {{"leftFolderId", (*left)["folderId"]}, {"rightFolderId", (*right)["folderId"]}}, ctx);
  ASSERT_TRUE(started.ok()) << started.error();
  const std::string id = (*started)["sessionId"];
  Json done = events.wait_for([&](const Json& e) {
    return e["sessionId"] == id && e["phase"] == "completed" && e["generation"] == 1;
  });
  // Until its texts arrive, a document whose bytes differ counts as different. The three that wait
  // are therefore the same three.
  EXPECT_EQ(done["counts"]["different"], 3);
  EXPECT_EQ(done["counts"]["same"], 1);
  EXPECT_EQ(done["documents"]["waiting"], 3);

  auto waiting = table.call("native_get_folder_documents",
                            {{"sessionId", id}, {"generation", 1}, {"limit", 2}}, ctx);
  ASSERT_TRUE(waiting.ok()) << waiting.error();
  // The limit cuts the list to two of the three waiting pairs; the next call, without a limit,
  // returns them all.
  ASSERT_EQ((*waiting)["rows"].size(), 2u);
  auto all = table.call("native_get_folder_documents", {{"sessionId", id}, {"generation", 1}}, ctx);
  ASSERT_TRUE(all.ok());
  // The ids are looked up by path, so the test does not depend on the order in which the waiting
  // pairs are listed.
  std::map<std::string, std::uint64_t> ids;
  for (const auto& r : (*all)["rows"]) ids[r["path"]] = r["id"];
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.count("same.docx"), 0u);

  // The texts are taken by value because the ids are added to them here. The answer is the
  // session's status after the decision.
  auto decide = [&](const std::string& path, Json texts) {
    texts["sessionId"] = id;
    texts["generation"] = 1;
    texts["rowId"] = ids.at(path);
    return table.call("native_set_folder_document_texts", texts, ctx);
  };
  // Equal texts in differing bytes: the same. Changed texts: line counts as for text files.
  auto same = decide("text.docx", {{"left", "一\n二\n"}, {"right", "一\n二\n"}});
  ASSERT_TRUE(same.ok()) << same.error();
  auto changed = decide("report.pdf", {{"left", "a\nb\nc\n"}, {"right", "a\nB\nc\nd\n"}});
  ASSERT_TRUE(changed.ok());
  // A failure is sent in place of the two texts. The pair then stops waiting but stays different,
  // since nothing showed its contents to be equal.
  auto failed = decide("bad.xlsx", {{"failure", "ブックを読み取れません"}});
  ASSERT_TRUE(failed.ok());
  // Generation 2 does not exist yet, so an answer for it is refused and changes no count.
  EXPECT_FALSE(table
                   .call("native_set_folder_document_texts",
                         {{"sessionId", id}, {"generation", 2}, {"rowId", 0}, {"failure", "x"}},
                         ctx)
                   .ok());
  // This is the status after the last accepted decision. report.pdf and bad.xlsx are different,
  // same.docx and text.docx are the same, and the failed document counts as decided too.
  const Json status = *failed;
  EXPECT_EQ(status["counts"]["different"], 2);
  EXPECT_EQ(status["counts"]["same"], 2);
  EXPECT_EQ(status["documents"]["waiting"], 0);
  EXPECT_EQ(status["documents"]["decided"], 3);
  auto none =
      table.call("native_get_folder_documents", {{"sessionId", id}, {"generation", 1}}, ctx);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE((*none)["rows"].empty());

  // The list moves the decided pair among the same ones, in path order.
  auto page = table.call("native_get_folder_page",
                         {{"sessionId", id}, {"filter", "all"}, {"start", 0}}, ctx);
  ASSERT_TRUE(page.ok());
  std::vector<std::string> order;
  for (const auto& r : (*page)["rows"]) order.push_back(r["path"]);
  // text.docx changed its status but not its place, because the whole list is ordered by path
  // alone.
  EXPECT_EQ(order, (std::vector<std::string>{"bad.xlsx", "report.pdf", "same.docx", "text.docx"}));
  // A pair of equal bytes is never decided by texts, nor a pair of an older run.
  EXPECT_FALSE(table
                   .call("native_set_folder_document_texts",
                         {{"sessionId", id},
                          {"generation", 1},
                          {"rowId", (*page)["rows"][2]["id"]},
                          {"left", "x"},
                          {"right", "y"}},
                         ctx)
                   .ok());
  const Json& bad = (*page)["rows"][0];
  EXPECT_EQ(bad["status"], "different");
  // The reason given with the failure is shown to the user after a fixed introduction.
  EXPECT_EQ(bad["note"], "テキストを取り出せませんでした: ブックを読み取れません");
  const Json& report = (*page)["rows"][1];
  EXPECT_EQ(report["content"], "document");
  EXPECT_FALSE(report["bytesEqual"].get<bool>());
  // b became B and d was added, counted from the extracted texts, not from the bytes of the file.
  // The first change is b, the second line on the left.
  EXPECT_EQ(report["stats"]["modified"], 1);
  EXPECT_EQ(report["stats"]["added"], 1);
  EXPECT_EQ(report["previewStart"]["left"], 2);
  const Json& text = (*page)["rows"][3];
  // The status follows the texts, while bytesEqual goes on saying that the files themselves
  // differ.
  EXPECT_EQ(text["status"], "same");
  EXPECT_FALSE(text["bytesEqual"].get<bool>());
  auto same_only = table.call("native_get_folder_page",
                              {{"sessionId", id}, {"filter", "same"}, {"start", 0}}, ctx);
  ASSERT_TRUE(same_only.ok());
  EXPECT_EQ((*same_only)["total"], 2);
  state.shut_down();
}

}  // namespace
}  // namespace kelvorin::engine
