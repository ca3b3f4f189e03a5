// The untracked files of a repository as the patch that adds them, checked
// against git itself: applied with `git apply` to a clean copy, it makes
// every file again byte for byte.

#include "git_untracked.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "git_commands.hpp"
#include "git_process.hpp"
#include "native_engine_state.hpp"
#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;

struct UntrackedTest : ::testing::Test {
  test::TempDir temp{"kelvorin-git-untracked"};
  fs::path root = temp.path();
  NativeEngineState state;
  NoDialogs dialogs;
  NoEvents events;
  // Built from the three members above, which must stay declared before it because members are
  // initialized in declaration order.
  CommandContext ctx{state, dialogs, events};
  CommandTable table;

  GitEnvironment environment() const {
    const char* path = std::getenv("PATH");
    // HOME inside the temporary directory and GIT_CONFIG_NOSYSTEM keep the machine's git settings
    // from changing the results. The PATH fallback is needed because a std::string cannot be built
    // from a null pointer.
    return GitEnvironment{{"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                           "HOME=" + (root / "home").string(), "GIT_CONFIG_NOSYSTEM=1", "LC_ALL=C"},
                          kGitTimeLimit};
  }

  void SetUp() override {
    fs::create_directories(root / "home");
    // The lambda captures the fixture, which owns the table and so outlives the commands' use of
    // it.
    register_git_commands(table, [this] { return environment(); });
  }

  bool sh(const std::string& script, const std::vector<std::string>& args = {}) {
    auto run = test::run_script(script, args, root, environment().variables);
    EXPECT_TRUE(run);
    return bool(run);
  }

  std::string untracked(const fs::path& repo) {
    // Goes through the registered command rather than calling untracked_patch, so the handling of
    // its arguments and the listing of files are tested as well.
    auto patch = table.call(
        "git_diff", Json{{"path", repo.string()}, {"target", {{"kind", "untracked"}}}}, ctx);
    EXPECT_TRUE(patch) << patch.error();
    return patch ? patch->get<std::string>() : "";
  }
};

TEST_F(UntrackedTest, ThePatchMakesEveryUntrackedFileAgainWithGitApply) {
  // The clone is made last but receives only the commit, so the copy starts with tracked.txt and
  // .gitignore alone. Octal 351 puts the byte E9 into a name, which is not valid UTF-8 there.
  ASSERT_TRUE(sh(R"sh(
    git init -q repo && cd repo
    printf 'kept\n' > tracked.txt
    printf 'ignored.log\n' > .gitignore
    git add . && git commit -qm base
    printf 'a\nb\n' > plain.txt
    printf 'no end' > noeol.txt
    printf 'one\r\ntwo\r\n' > crlf.txt
    : > empty.txt
    printf 'run\n' > tool.sh && chmod +x tool.sh
    ln -s plain.txt link
    mkdir sub && printf 'deep\n' > sub/deep.txt
    printf 'q\n' > 'odd "name".txt'
    printf 'x\n' > "$(printf 'caf\351.txt')"
    printf 'noise\n' > ignored.log
    git clone -q . ../copy
  )sh"));
  const std::string patch = untracked(root / "repo");
  EXPECT_EQ(patch.find("ignored.log"), std::string::npos);
  // The file inside the new directory must appear under its own path, not as an entry for sub.
  EXPECT_NE(patch.find("diff --git a/sub/deep.txt b/sub/deep.txt\nnew file mode 100644\n"),
            std::string::npos);
  EXPECT_NE(patch.find("new file mode 100755"), std::string::npos);
  EXPECT_NE(patch.find("new file mode 120000"), std::string::npos);
  test::write_file(root / "untracked.patch", patch);
  // The link is checked with readlink instead of cmp, which would follow it and also accept a
  // plain copy of the target's contents.
  ASSERT_TRUE(sh(R"sh(
    cd copy && git apply ../untracked.patch
    for f in plain.txt noeol.txt crlf.txt empty.txt tool.sh sub/deep.txt 'odd "name".txt' \
             "$(printf 'caf\351.txt')"; do
      cmp "../repo/$f" "$f"
    done
    test -x tool.sh
    test "$(readlink link)" = plain.txt
  )sh"));
}

TEST_F(UntrackedTest, BinaryAndOversizedFilesAreListedWithoutTheirBytes) {
  // Each file meets one condition only: blob.bin has three bytes, well under the limit of 100 set
  // below, but contains a NUL; big.txt is pure text but 300 bytes long.
  ASSERT_TRUE(sh(R"sh(
    git init -q repo && cd repo
    printf 'a\0b' > blob.bin
    head -c 300 /dev/zero | tr '\0' 'x' > big.txt
  )sh"));
  UntrackedLimits small;
  small.file_bytes = 100;
  // The paths are passed in directly, which lets the list include one that leads out of the
  // repository; it must not show up in the patch.
  const std::string patch =
      untracked_patch((root / "repo").string(), {"blob.bin", "big.txt", "../outside"}, small);
  EXPECT_NE(patch.find("Binary files /dev/null and b/blob.bin differ"), std::string::npos);
  EXPECT_NE(patch.find("Binary files /dev/null and b/big.txt differ"), std::string::npos);
  EXPECT_EQ(patch.find("outside"), std::string::npos);
  EXPECT_EQ(patch.find("xxx"), std::string::npos);
}

TEST(UntrackedListing, ReadsQuotedNamesBackToTheirBytes) {
  // Unquoted names are taken as they are, while quoted ones have their escapes undone: \351
  // becomes the byte E9, and \" and \t a quote and a tab. The empty last line adds no path.
  EXPECT_EQ(read_listed_paths("plain.txt\n\"caf\\351.txt\"\n\"a \\\"q\\\"\\tb\"\n\n"),
            (std::vector<std::string>{"plain.txt", "caf\xe9.txt", "a \"q\"\tb"}));
}

}  // namespace
}  // namespace kelvorin::engine
