// The git commands against real repositories made here with the user's git:
// ordinary ones, hostile ones whose configuration would start programs, and
// stand-in gits that are missing or failing.

#include "git_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "git_paths.hpp"
#include "git_process.hpp"
#include "git_text.hpp"
#include "native_engine_state.hpp"
#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_file;
using test::write_file;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Two commits (the second with a signature header), a staged and an unstaged
// change, and a file whose timestamp alone differs from the index, so that a
// diff rehashes it and then rewrites the index. Attributes name drivers that
// only a hostile configuration defines.
constexpr char kOrdinaryRepository[] = R"sh(
git init -q -b main "$1"; cd "$1"
printf 'one\n' > a.txt; printf 'data one\n' > b.dat; printf 'c one\n' > c.md
printf '*.txt diff=tc filter=ev\n*.dat filter=pr\n' > .gitattributes
git add -A; git commit -qm first
printf 'two\n' > a.txt; printf 'c two\n' > c.md; git commit -qam '二番目の変更'
signed=$(git cat-file commit HEAD | awk '{ print } /^committer / {
  print "gpgsig -----BEGIN PGP SIGNATURE-----"; print " "; print " c2ln"
  print " -----END PGP SIGNATURE-----" }' | git hash-object -t commit -w --stdin)
git update-ref HEAD "$signed"
printf 'three\n' > a.txt; git add a.txt; printf 'four\n' > a.txt; printf 'c three\n' > c.md
touch -d '2001-01-01 00:00:00' b.dat
)sh";

// Each program leaves a marker named after itself. The process filter and the
// ssh command exit at once: git talks to them both ways, so reading until the
// end would wait forever.
constexpr char kHostilePrograms[] = R"sh(
mkdir -p "$1" "$2"
for name in ext ext-driver pager textconv clean smudge process fsmonitor gpg hook ssh; do
  body='cat > /dev/null 2>&1'
  case $name in process | ssh) body=':' ;; esac
  printf '#!/bin/sh\n: > "%s/%s"\n%s\nexit 0\n' "$2" "$name" "$body" > "$1/$name"
  chmod +x "$1/$name"
done
)sh";

// Ties the programs of kHostilePrograms to the settings git consults, with $1 the repository and
// $2 the folder of programs. That script must have run first, because the last line copies its
// hook. The names tc, ev and pr match the .gitattributes of kOrdinaryRepository: a.txt goes
// through the diff driver tc and the filter ev, b.dat through the process filter pr. The hook
// post-index-change starts when git writes the index, which the stale timestamp of b.dat provokes.
constexpr char kHostileConfiguration[] = R"sh(
cd "$1"; evil="$2"
git config diff.external "$evil/ext"
git config diff.tc.command "$evil/ext-driver"
git config diff.tc.textconv "$evil/textconv"
git config core.pager "$evil/pager"
for cmd in diff log show; do git config "pager.$cmd" "$evil/pager"; done
git config filter.ev.clean "$evil/clean"
git config filter.ev.smudge "$evil/smudge"
git config filter.ev.required true
git config filter.pr.process "$evil/process"
git config core.fsmonitor "$evil/fsmonitor"
git config gpg.program "$evil/gpg"
git config log.showSignature true
cp "$evil/hook" .git/hooks/post-index-change
)sh";

// Every test of this fixture gets a fresh folder, a command table and a context. The strings
// search_path, locale and time_limit are read by environment() when it is called, not when the
// table is filled, so a test may change them between two calls and the next call sees the change.
struct GitCommandsTest : ::testing::Test {
  test::TempDir temp{"kelvorin-git-commands"};
  // Taken from temp, so it has to be declared after it; members are initialised in the order of
  // their declaration.
  fs::path root = temp.path();
  std::string real_git;
  std::string search_path;  // where the commands look for git; tests change it
  std::vector<std::string> locale = {"LC_ALL=C"};  // tests change it too
  std::chrono::milliseconds time_limit = kGitTimeLimit;
  NativeEngineState state;
  NoDialogs dialogs;
  NoEvents events;
  // Built from the three members above and therefore declared below them.
  CommandContext ctx{state, dialogs, events};
  CommandTable table;

  void SetUp() override {
    fs::create_directories(root / "home");
    // getenv gives null when PATH is unset, and a std::string made from null is undefined
    // behaviour, hence the fallback.
    const char* path = std::getenv("PATH");
    auto git = find_on_search_path("git", path ? path : "/usr/bin:/bin");
    ASSERT_TRUE(git.has_value()) << "these tests need git";
    real_git = *git;
    // The folder of the git just found comes first, so scripts and commands run that same git even
    // when /usr/bin holds another. The two standard folders supply the shell tools the scripts
    // call, such as awk, touch and mkfifo.
    search_path = fs::path(real_git).parent_path().string() + ":/usr/bin:/bin";
    // The lambda captures this and builds a new environment whenever it is asked. Passing
    // environment() by value here would freeze the settings as they are during SetUp, and the
    // tests that swap git, the locale or the time limit would have no effect.
    register_git_commands(table, [this] { return environment(); });
  }

  // No system or user configuration: only what the tests write.
  GitEnvironment environment() const {
    // HOME points into the temporary folder, where no .gitconfig is written, so the developer's
    // own aliases, filters or signing settings cannot change an answer.
    GitEnvironment env{
        {"PATH=" + search_path, "HOME=" + (root / "home").string(), "GIT_CONFIG_NOSYSTEM=1"},
        time_limit};
    // The locale comes last and as a list, so a test can replace LC_ALL=C as a whole. That matters
    // because LC_ALL, if it stayed, would override a LANG set beside it.
    env.variables.insert(env.variables.end(), locale.begin(), locale.end());
    return env;
  }

  // Runs a shell script in `root` with fixed identities and dates.
  bool sh(const std::string& script, const std::vector<std::string>& args = {}) {
    // Scripts get the same variables as the commands, including search_path. A test that puts
    // another git in front should finish its set-up scripts first, or they run through that git
    // too.
    auto run = test::run_script(script, args, root, environment().variables);
    EXPECT_TRUE(run);
    return bool(run);
  }

  // The name is relative to root, where the script runs, and the absolute path comes back.
  // Identities and dates are fixed, so two repositories made here have identical commit names and
  // their answers can be compared directly.
  std::string make_repository(const std::string& name) {
    EXPECT_TRUE(sh(kOrdinaryRepository, {name}));
    return (root / name).string();
  }

  // Goes through the table as a front end would, so argument checks and their messages are tested
  // together with the git runs.
  Result<Json> call(const std::string& name, const Json& args) {
    return table.call(name, args, ctx);
  }

  // One call of each command, and one git_diff for each kind of target.
  static std::vector<std::pair<std::string, Json>> every_query(const std::string& path) {
    // The path is captured by reference, which is fine because the lambda is used up before
    // every_query returns.
    auto diff = [&](Json target) { return Json{{"path", path}, {"target", std::move(target)}}; };
    return {
        {"git_open_repository", Json{{"path", path}}},
        {"git_log", Json{{"path", path}}},
        {"git_diff", diff({{"kind", "unstaged"}})},
        {"git_diff", diff({{"kind", "staged"}})},
        {"git_diff", diff({{"kind", "working"}})},
        {"git_diff", diff({{"kind", "commit"}, {"sha", "HEAD"}})},
        {"git_diff", diff({{"kind", "range"}, {"from", "HEAD~1"}, {"to", "HEAD"}})},
    };
  }
};

// Asks a plain and a hostile repository the same questions. Equal answers show that overriding the
// configuration did not change the results, and an empty marker folder shows that no configured
// program was started. The last part then provokes the programs with plain git.
TEST_F(GitCommandsTest, AHostileRepositoryRunsNoProgramAndAnswersLikeAPlainOne) {
  const std::string plain = make_repository("plain");
  const std::string hostile = make_repository("hostile");
  const fs::path evil = root / "evil";
  const fs::path marks = root / "marks";
  ASSERT_TRUE(sh(kHostilePrograms, {evil.string(), marks.string()}));
  ASSERT_TRUE(sh(kHostileConfiguration, {hostile, evil.string()}));

  // Both lists have the same order, so index i pairs the same question about the two repositories.
  auto plain_queries = every_query(plain);
  auto hostile_queries = every_query(hostile);
  for (std::size_t i = 0; i < plain_queries.size(); ++i) {
    auto expected = call(plain_queries[i].first, plain_queries[i].second);
    auto got = call(hostile_queries[i].first, hostile_queries[i].second);
    const std::string label = hostile_queries[i].second.dump();
    ASSERT_TRUE(expected.ok()) << label << ": " << expected.error();
    ASSERT_TRUE(got.ok()) << label << ": " << got.error();
    // Of the three commands only git_open_repository answers with an object; the log is an array
    // and a diff is a string. The two path fields must differ between the folders, so they are
    // copied over before the comparison and the branch and head are what is really compared.
    if (got->is_object()) {  // the repository info names its own folder
      (*got)["path"] = (*expected)["path"];
      (*got)["displayPath"] = (*expected)["displayPath"];
    }
    EXPECT_EQ(*got, *expected) << label;
    // Checked after each query rather than once at the end, so a failure names the query that
    // started a program.
    EXPECT_THAT(names_in(marks), IsEmpty()) << "after " << label;
  }
  // Index 2 is the unstaged diff in every_query. Its content is checked too, since two equally
  // empty answers would also have compared equal above.
  auto unstaged = call("git_diff", hostile_queries[2].second);
  ASSERT_TRUE(unstaged.ok());
  EXPECT_THAT(unstaged->get<std::string>(), HasSubstr("-three\n+four\n"));
  EXPECT_THAT(unstaged->get<std::string>(), HasSubstr("-c two\n+c three\n"));

  // The same repository does start them when git runs without the runner's
  // settings, so the silence above is not for want of a trigger. (A pager
  // needs a terminal and cannot be shown here.) b.dat gets a new timestamp
  // before each diff, as the first one refreshes the index; the failing
  // process filter stops git, so the first diff runs without it.
  ASSERT_TRUE(sh(R"sh(
cd "$1"
touch -d '2002-02-02 00:00:00' b.dat; git -c filter.pr.process= diff >/dev/null 2>&1 || true
touch -d '2003-03-03 00:00:00' b.dat; git diff >/dev/null 2>&1 || true
git show --no-ext-diff --patch HEAD >/dev/null 2>&1 || true
git log -1 >/dev/null 2>&1 || true
)sh",
                 {hostile}));
  // The list below leaves out pager, smudge and ssh, which these four commands are not expected to
  // start. Contains tolerates further markers, so another git version that starts more programs
  // does not fail the test.
  std::vector<std::string> fired = names_in(marks);
  for (const char* program :
       {"clean", "ext", "ext-driver", "fsmonitor", "gpg", "hook", "process", "textconv"}) {
    EXPECT_THAT(fired, ::testing::Contains(program));
  }
}

// Deletes one blob from a repository that claims to be a partial clone. Git would normally fetch
// such an object from the promisor remote, and the ssh command for that is named by the repository
// itself. The queries must fail without starting it.
TEST_F(GitCommandsTest, MissingObjectsAreNeverFetchedThroughTheRepositorysOwnTransport) {
  const fs::path evil = root / "evil";
  const fs::path marks = root / "marks";
  ASSERT_TRUE(sh(kHostilePrograms, {evil.string(), marks.string()}));
  ASSERT_TRUE(sh(R"sh(
git init -q -b main "$1"; cd "$1"
printf 'hello\n' > b.txt; git add b.txt; git commit -qm one
printf 'hello again\n' > b.txt; git commit -qam two
blob=$(git rev-parse HEAD:b.txt); rest=${blob#??}; rm -f ".git/objects/${blob%"$rest"}/$rest"
git config core.repositoryformatversion 1; git config extensions.partialClone evil
git config remote.evil.url ssh://example.invalid/repo; git config remote.evil.promisor true
git config protocol.allow always; git config core.sshCommand "$2"
)sh",
                 {"partial", (evil / "ssh").string()}));
  const std::string repo = (root / "partial").string();
  // The missing blob is b.txt as of HEAD. Both targets need its content to write a patch, so
  // neither can succeed without a fetch.
  for (Json target : {Json{{"kind", "commit"}, {"sha", "HEAD"}},
                      Json{{"kind", "range"}, {"from", "HEAD~1"}, {"to", "HEAD"}}}) {
    auto out = call("git_diff", {{"path", repo}, {"target", target}});
    EXPECT_FALSE(out.ok()) << target.dump();
  }
  EXPECT_THAT(names_in(marks), IsEmpty());
  // Control run: plain git meets the same missing blob and does start the ssh command. The marker
  // folder was still empty until here, so ElementsAre proves both the trigger and that nothing
  // else ran.
  ASSERT_TRUE(sh("cd \"$1\"; git show --patch HEAD >/dev/null 2>&1 || true\n", {repo}));
  EXPECT_THAT(names_in(marks), ::testing::ElementsAre("ssh"));
}

// Settings are overridden with -c name=value, which git splits at the first equals sign. For this
// filter, -c filter.a=b.clean= would set filter.a to "b.clean=" and leave the real clean command
// in force. As the name cannot be expressed that way, every query has to be refused, even though
// no attribute uses the filter.
TEST_F(GitCommandsTest, AFilterNameHoldingAnEqualsSignStopsEveryQuery) {
  const std::string repo = make_repository("repo");
  ASSERT_TRUE(sh("cd \"$1\"; git config 'filter.a=b.clean' 'touch pwned'\n", {repo}));
  for (const auto& [name, args] : every_query(repo)) {
    auto out = call(name, args);
    ASSERT_FALSE(out.ok()) << args.dump();
    // The whole message is compared, so a query that failed for some unrelated reason would not
    // pass as a refusal.
    EXPECT_EQ(out.error(), "git のフィルタ設定名を安全に上書きできません") << args.dump();
  }
}

// Under a UTF-8 locale, as on every Japanese desktop, git's regular
// expression skips a filter name holding a byte that is not UTF-8, so a
// lookup that trusted it would let the filter run. The marker shows that the
// filter is live, and that no query starts it.
TEST_F(GitCommandsTest, FilterNamesThatAreNotUtf8AreRefusedUnderAUtf8Locale) {
  // Assigned, not appended: LC_ALL=C would win over LANG and git would match bytes instead of
  // characters.
  locale = {"LANG=C.UTF-8"};
  const fs::path marks = root / "marks";
  fs::create_directories(marks);
  struct Case {
    std::string name;
    std::string message;
  };
  // The second name has both defects and must give the message about reading, so the encoding is
  // judged before the equals sign. The third is valid UTF-8 and reaches the later check.
  const Case cases[] = {
      {"caf\xE9", "git のフィルタ設定名を安全に読み取れません"},
      {"caf\xE9=x", "git のフィルタ設定名を安全に読み取れません"},
      {"a=b", "git のフィルタ設定名を安全に上書きできません"},
  };
  // Folders are numbered from 1 instead of being named after the filter, which keeps the odd bytes
  // out of the paths. Case k thus lives in repo<k> and leaves the marker marks/repo<k>.
  int number = 0;
  for (const auto& c : cases) {
    const std::string folder = "repo" + std::to_string(++number);
    const std::string repo = make_repository(folder);
    const fs::path mark = marks / folder;
    // The file is committed before the attribute exists and changed afterwards, so a diff has to
    // clean the new content and would start the filter. The configuration is appended with printf
    // so that the bytes of the name land in the file exactly as given. The filter ends in cat,
    // which hands the content on, so a run that does start it still succeeds.
    ASSERT_TRUE(sh(R"sh(
cd "$1"; printf 'x\n' > a.x; git add a.x; git commit -qm x
printf '*.x filter=%s\n' "$2" > .gitattributes
printf '[filter "%s"]\n\tclean = touch %s; cat\n' "$2" "$3" >> .git/config
printf 'y\n' > a.x
)sh",
                   {repo, c.name, mark.string()}));
    for (const auto& [command, args] : every_query(repo)) {
      auto out = call(command, args);
      ASSERT_FALSE(out.ok()) << c.name << " " << args.dump();
      EXPECT_EQ(out.error(), c.message) << c.name << " " << args.dump();
    }
    // Looked at after all queries of the case, including the diffs of the working tree, which are
    // the ones that would clean a.x.
    EXPECT_FALSE(fs::exists(mark)) << c.name;
  }
  // The two names with a byte that is not UTF-8 are not listed by the
  // lookup in this locale, and a plain diff runs their filters.
  for (int k = 1; k <= 2; ++k) {
    const std::string repo = (root / ("repo" + std::to_string(k))).string();
    // Exit status 1 from --get-regexp means that nothing matched, as opposed to an error in the
    // call. It is caught in rc so that the script can go on to the diff that leaves the marker.
    ASSERT_TRUE(sh(R"sh(
cd "$1"; rc=0
git config --null --name-only --get-regexp '^filter\..*\.(clean|smudge|process|required)$' || rc=$?
test "$rc" = 1
git diff > /dev/null
)sh",
                   {repo}));
    // The marker was absent after the queries above, so it can only come from the plain diff just
    // run.
    EXPECT_TRUE(fs::exists(marks / ("repo" + std::to_string(k)))) << k;
  }
}

// A diff finds a file whose timestamp alone changed (b.dat) and would write
// the refreshed index back, taking index.lock while it does.
TEST_F(GitCommandsTest, NoQueryRewritesTheIndex) {
  const std::string repo = make_repository("repo");
  // Spells out the setting under which git diff writes the index back, so the test does not rest
  // on the default.
  ASSERT_TRUE(sh("cd \"$1\"; git config diff.autoRefreshIndex true\n", {repo}));
  const fs::path index = fs::path(repo) / ".git" / "index";
  const std::string bytes = read_file(index);
  // The time and the bytes are both kept. A rewrite with the same content would show only in the
  // time, and one within the resolution of the clock only in the bytes.
  const auto written = fs::last_write_time(index);
  for (const auto& [name, args] : every_query(repo)) {
    auto out = call(name, args);
    ASSERT_TRUE(out.ok()) << args.dump() << ": " << out.error();
    EXPECT_EQ(fs::last_write_time(index), written) << args.dump();
    // Compared inside EXPECT_TRUE, so that a failure does not print a binary index.
    EXPECT_TRUE(read_file(index) == bytes) << args.dump();
  }
  // Plain git does rewrite it, so the check above had something to catch.
  ASSERT_TRUE(sh("cd \"$1\"; git diff > /dev/null\n", {repo}));
  // The timestamp of b.dat is still stale at this point because no query refreshed it, which is
  // why this one plain diff changes the file.
  EXPECT_FALSE(read_file(index) == bytes);
}

// Names whose white space belongs to them. Git ends its answer to --show-toplevel with a line
// break, so a folder that itself ends in one is printed with two, and removing more than the last
// would name another folder. The other names catch trimming of spaces, tabs and the three-byte
// ideographic space.
TEST_F(GitCommandsTest, AFolderNameEndingInWhiteSpaceComesBackAsItIs) {
  for (const std::string name : {"ends in space ", "ends in ideographic space\xE3\x80\x80",
                                 "ends in line break\n", "\n starts with two\t"}) {
    ASSERT_TRUE(sh(R"sh(
git init -q -b main "$1"; cd "$1"; printf 'one\n' > a.txt; git add a.txt; git commit -qm first
)sh",
                   {name}));
    auto info = call("git_open_repository", {{"path", (root / name).string()}});
    ASSERT_TRUE(info.ok()) << testing::PrintToString(name) << ": " << info.error();
    const std::string path = (*info)["path"].get<std::string>();
    // PrintToString shows the invisible characters as escapes in the failure text.
    EXPECT_EQ(path, fs::canonical(root / name).string()) << testing::PrintToString(name);
    // The returned path is used as the next argument, as a client would do, so it must still lead
    // to the same repository.
    auto log = call("git_log", {{"path", path}});
    ASSERT_TRUE(log.ok()) << testing::PrintToString(name) << ": " << log.error();
    EXPECT_EQ(log->size(), 1u);
  }
}

// A folder name that is not UTF-8 travels as its bytes (base64 on the wire)
// through opening, the log and a diff, and is shown with \xNN for the byte.
TEST_F(GitCommandsTest, AFolderNameThatIsNotUtf8OpensAndIsQueriedByItsBytes) {
  // None of these three high bytes forms valid UTF-8 here: B1 stands alone, and 93 cannot begin a
  // character. The name therefore cannot be put into JSON as text.
  const std::string name = "repo-\xB1-\x93\xFA";
  ASSERT_TRUE(sh(R"sh(
git init -q -b main "$1"; cd "$1"; printf 'one\n' > a.txt; git add a.txt; git commit -qm first
printf 'two\n' > a.txt
)sh",
                 {name}));
  const std::string raw = fs::canonical(root / name).string();
  // The raw path goes through path_to_wire first, because a Json string with such bytes could not
  // be dumped.
  auto info = call("git_open_repository", {{"path", path_to_wire(raw)}});
  ASSERT_TRUE(info.ok()) << info.error();
  const std::string wire = (*info)["path"].get<std::string>();
  EXPECT_EQ(wire, "base64:" + base64_encode(raw));
  EXPECT_EQ(path_from_wire(wire), raw);
  // The display form holds a literal backslash, an x and two digits for each such byte. It is for
  // people only; the queries below use the wire form.
  EXPECT_EQ((*info)["displayPath"], fs::canonical(root).string() + "/repo-\\xB1-\\x93\\xFA");
  auto log = call("git_log", {{"path", wire}});
  ASSERT_TRUE(log.ok()) << log.error();
  EXPECT_EQ(log->size(), 1u);
  // The diff takes the same wire path, so all three commands decode it.
  auto patch = call("git_diff", {{"path", wire}, {"target", {{"kind", "unstaged"}}}});
  ASSERT_TRUE(patch.ok()) << patch.error();
  EXPECT_NE(patch->get<std::string>().find("+two"), std::string::npos);
  // A broken wire form names no folder.
  auto broken = call("git_log", {{"path", "base64:!!"}});
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "フォルダが見つかりません");
}

// Checks the encoder against an independent program as well as against its own decoder, since an
// error made the same way in both directions would survive a round trip.
TEST(GitPaths, Base64AgreesWithTheBase64ProgramAndRoundTrips) {
  // Lengths 0 to 3 cover the three kinds of ending: "a" becomes YQ==, "ab" becomes YWI= and "abc"
  // becomes YWJj without padding. The string with a zero byte needs its length 3 spelled out, or
  // it would end after the first byte.
  for (const std::string& bytes :
       {std::string(""), std::string("a"), std::string("ab"), std::string("abc"),
        std::string("\xB1\x00\xFF", 3), std::string("/tmp/\x93\xFA\x95\x74/x")}) {
    const std::string encoded = base64_encode(bytes);
    EXPECT_EQ(base64_decode(encoded), bytes);
    const fs::path file = fs::temp_directory_path() / "kelvorin-base64-input";
    write_file(file, bytes);
    // -w0 turns off line wrapping and the final line break, so the output can be compared as it
    // stands.
    FILE* pipe = ::popen(("base64 -w0 '" + file.string() + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    // One byte less than the buffer is read; the encoded inputs are all far shorter than 255
    // characters.
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    EXPECT_EQ(encoded, std::string(buffer, got)) << testing::PrintToString(bytes);
  }
  // Wrong lengths, padding followed by data, and too much padding. QR== has a valid shape but
  // carries leftover bits: Q is 010000 and R is 010001, which gives the byte 01000001 and a
  // remainder of 0001. Accepting it would give one byte string two spellings, next to QQ==.
  for (const char* bad : {"a", "abc", "ab=c", "a===", "QQ=A", "QR=="}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
  // A UTF-8 path is its own wire form; one that looks like the other form is not.
  EXPECT_EQ(path_to_wire("/home/u/\xE6\x97\xA5"), "/home/u/\xE6\x97\xA5");
  // "base64:x" is valid UTF-8 but begins like the encoded form. Sent as it is, it would be decoded
  // on arrival, so it has to be encoded to come back unchanged.
  EXPECT_EQ(path_from_wire(path_to_wire("base64:x")), "base64:x");
}

// Revisions are resolved to commits: a tag stands for its commit, but a
// file, a tree or a path never reaches the diff.
TEST_F(GitCommandsTest, OnlyCommitsAndForTheEndsOfARangeTreesAreDiffed) {
  const std::string repo = make_repository("repo");
  // Makes one tag for each kind of object: v1 is an annotated tag on a commit, blob-tag names a
  // file's content and tree-tag a tree.
  ASSERT_TRUE(sh(R"sh(
cd "$1"; git tag -a -m release v1 HEAD; git tag blob-tag HEAD:a.txt; git tag tree-tag 'HEAD^{tree}'
git rev-parse --short HEAD > ../short
)sh",
                 {repo}));
  const std::string short_sha(trim_unicode_white_space(read_file(root / "short")));
  auto commit = [&](const std::string& sha) {
    return call("git_diff", {{"path", repo}, {"target", {{"kind", "commit"}, {"sha", sha}}}});
  };
  auto head = commit("HEAD");
  ASSERT_TRUE(head.ok()) << head.error();
  // Five other names for the commit of HEAD. The annotated tag is the telling one: git show v1
  // would print the tag's own text before the patch, so an equal answer means the tag was replaced
  // by its commit first.
  for (const std::string& same :
       std::vector<std::string>{"main", "v1", short_sha, "HEAD~0", "v1^{}"}) {
    auto out = commit(same);
    ASSERT_TRUE(out.ok()) << same << ": " << out.error();
    EXPECT_EQ(*out, *head) << same;
  }
  for (const std::string refused : {"HEAD:a.txt", "HEAD^{tree}", "blob-tag", "tree-tag", "nope",
                                    "/etc/hostname", "a.txt", "HEAD~9"}) {
    auto out = commit(refused);
    ASSERT_FALSE(out.ok()) << refused;
    // The message quotes the revision as the caller wrote it. HEAD~9 fails like an unknown name,
    // as the repository has two commits.
    EXPECT_EQ(out.error(), "コミットを指すリビジョンではありません: " + refused);
  }
  // Equal files outside the repository would otherwise answer "" (no change).
  auto range = [&](const std::string& from, const std::string& to) {
    return call("git_diff",
                {{"path", repo}, {"target", {{"kind", "range"}, {"from", from}, {"to", to}}}});
  };
  // Given two paths outside the repository, git diff compares files instead of revisions, so this
  // must be refused before the diff.
  auto same_file = range("/etc/hostname", "/etc/hostname");
  ASSERT_FALSE(same_file.ok());
  EXPECT_EQ(same_file.error(), "コミットまたはツリーを指すリビジョンではありません: /etc/hostname");
  // The ends of a range may be trees, as git diff takes them: the empty tree
  // against HEAD is every file added, as git itself writes it.
  const std::string empty_tree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
  // The expected text comes from plain git with the same kind of options. The prefixes can stay at
  // their defaults here, because this repository does not configure them.
  ASSERT_TRUE(sh(R"sh(
cd "$1"; git diff --no-ext-diff --no-textconv --no-color --ignore-submodules=dirty \
  --submodule=short 4b825dc642cb6eb9a060e54bf8d69288fbee4904 HEAD > ../from-empty
)sh",
                 {repo}));
  // Git knows the empty tree by its name even when no such object is stored in the repository.
  auto from_empty = range(empty_tree, "HEAD");
  ASSERT_TRUE(from_empty.ok()) << from_empty.error();
  EXPECT_EQ(*from_empty, read_file(root / "from-empty"));
  EXPECT_NE(from_empty->get<std::string>().find("new file mode"), std::string::npos);
  for (const std::string tree : {"HEAD^{tree}", "tree-tag"}) {
    auto out = range(tree, "HEAD");
    ASSERT_TRUE(out.ok()) << tree << ": " << out.error();
    EXPECT_EQ(*out, "") << tree;  // HEAD's own tree
  }
  // A blob, or a name git does not know, is still no end of a range.
  for (const std::string refused : {"HEAD:a.txt", "blob-tag", "a.txt", "0000000000"}) {
    auto out = range(refused, "HEAD");
    ASSERT_FALSE(out.ok()) << refused;
    EXPECT_EQ(out.error(), "コミットまたはツリーを指すリビジョンではありません: " + refused);
  }
  // A commit target stays a commit: git show of a tree lists it, no patch.
  auto tree_commit = commit(empty_tree);
  // The same name was accepted as an end of a range above, so the wider rule must not leak into
  // the commit target.
  ASSERT_FALSE(tree_commit.ok());
  EXPECT_EQ(tree_commit.error(), "コミットを指すリビジョンではありません: " + empty_tree);
}

// A merge commit comes as what it brought to its first parent, as plain git
// diff writes it, whatever prefixes the repository configured: a combined
// diff, or names without "a/" and "b/", would be misread by the patch reader.
TEST_F(GitCommandsTest, AMergeCommitIsItsPatchAgainstTheFirstParentWithPinnedPrefixes) {
  // Both branches change neighbouring lines of a/f.txt, so the merge stops with a conflict and the
  // `|| true` lets the script continue; the following commit then records the merge. g.txt changed
  // on main alone, so a patch against the second parent would contain it and one against the first
  // parent does not. The expected patch is written before any prefix setting exists.
  ASSERT_TRUE(sh(R"sh(
git init -q -b main "$1"; cd "$1"; mkdir a
printf 'a\nb\nc\n' > a/f.txt; printf 'x\n' > g.txt; git add -A; git commit -qm base
git checkout -qb side; printf 'a\nB\nc\n' > a/f.txt; git commit -qam side
git checkout -q main; printf 'A\nb\nc\n' > a/f.txt; printf 'y\n' > g.txt; git commit -qam main
git merge -q side -m merge > /dev/null 2>&1 || true
printf 'A\nB\nc\nmerged\n' > a/f.txt; git commit -qam merge
git diff HEAD^1 HEAD > ../first-parent
)sh",
                 {"repo"}));
  const std::string repo = (root / "repo").string();
  const std::string expected = read_file(root / "first-parent");
  // The file lies in a folder that is itself called a, so the header reads a/a/f.txt. Names
  // without prefixes would read a/f.txt, which looks like a prefixed f.txt and would be misread
  // unnoticed.
  ASSERT_THAT(expected, HasSubstr("diff --git a/a/f.txt b/a/f.txt\n"));
  for (const std::string config : {"", "diff.noprefix", "diff.mnemonicPrefix"}) {
    // The empty entry is the repository without a prefix setting. The setting is removed again at
    // the end of the loop, so the two are tested one at a time.
    if (!config.empty()) ASSERT_TRUE(sh("cd \"$1\"; git config \"$2\" true\n", {repo, config}));
    auto out =
        call("git_diff", {{"path", repo}, {"target", {{"kind", "commit"}, {"sha", "HEAD"}}}});
    ASSERT_TRUE(out.ok()) << config << ": " << out.error();
    EXPECT_EQ(out->get<std::string>(), expected) << config;
    // The range from the first parent to the merge must give the same text as the commit target,
    // although one runs git diff and the other git show.
    auto range =
        call("git_diff",
             {{"path", repo}, {"target", {{"kind", "range"}, {"from", "HEAD^1"}, {"to", "HEAD"}}}});
    ASSERT_TRUE(range.ok()) << config << ": " << range.error();
    EXPECT_EQ(range->get<std::string>(), expected) << config;
    if (!config.empty()) ASSERT_TRUE(sh("cd \"$1\"; git config --unset \"$2\"\n", {repo, config}));
  }
}

// A FIFO as .git/HEAD blocks every git that opens the repository. Each run
// ends at its time limit, with the message, and leaves no git behind.
TEST_F(GitCommandsTest, ARepositoryThatBlocksGitIsAnsweredWithinTheTimeLimit) {
  const std::string repo = make_repository("repo");
  // Opening a FIFO for reading waits until someone opens it for writing, which nobody does here.
  ASSERT_TRUE(sh("cd \"$1\"; rm .git/HEAD; mkfifo .git/HEAD\n", {repo}));
  fs::create_directories(root / "rec");
  const fs::path pids = root / "pids";
  write_file(root / "rec" / "git",
             "#!/bin/sh\necho $$ >> '" + pids.string() + "'\nexec '" + real_git + "' \"$@\"\n",
             true);
  search_path = (root / "rec").string() + ":" + search_path;
  // 500 milliseconds appear as 0.5 in the message, so fractions of a second must not be rounded
  // away.
  time_limit = std::chrono::milliseconds(500);
  for (const auto& [name, args] : every_query(repo)) {
    auto out = call(name, args);
    ASSERT_FALSE(out.ok()) << args.dump();
    EXPECT_EQ(out.error(), "git の実行が時間切れになりました（0.5 秒以内に終わりませんでした）")
        << args.dump();
  }
  std::istringstream started(read_file(pids));
  int count = 0;
  for (pid_t pid; started >> pid; ++count) {
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH means it does not; a
    // child that was killed but not waited for would still be found, so this checks that it was
    // reaped too.
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << pid;
  }
  // Seven queries and seven recorded processes: a call gives up after its first timeout instead of
  // letting its later runs each wait as long.
  EXPECT_EQ(count, static_cast<int>(every_query(repo).size()));  // the first run of each
}

// The repository is made while the real git is still on the search path. Afterwards the path is
// replaced, not extended, so there is no second folder in which a working git could be found.
TEST_F(GitCommandsTest, AMissingOrFailingGitGivesItsMessageForEveryQuery) {
  const std::string repo = make_repository("repo");
  fs::create_directories(root / "nogit");
  fs::create_directories(root / "failing");
  // Exits with 3 and prints nothing, so there is no text from git to pass on and the general
  // message has to be used.
  write_file(root / "failing" / "git", "#!/bin/sh\nexit 3\n", true);
  const std::pair<fs::path, std::string> cases[] = {
      {root / "nogit", "git コマンドが見つかりません。git をインストールしてください。"},
      {root / "failing", "git がエラーを返しました"},
  };
  for (const auto& [dir, message] : cases) {
    search_path = dir.string();
    for (const auto& [name, args] : every_query(repo)) {
      auto out = call(name, args);
      ASSERT_FALSE(out.ok()) << args.dump();
      EXPECT_EQ(out.error(), message) << args.dump();
    }
  }
}

// A query needs a folder that has a .git entry of its own. All three commands must refuse with the
// same message, since they are tried with every path.
TEST_F(GitCommandsTest, OnlyAnExistingFolderWithItsOwnGitEntryIsARepository) {
  const std::string repo = make_repository("repo");
  fs::create_directories(root / "repo" / "sub");
  const std::string not_found = "フォルダが見つかりません";
  const std::string no_git = "このフォルダは git リポジトリではありません（.git が見つかりません）";
  // The path with a zero byte is given by length: 5 covers the zero and "/sub". A system call
  // would stop reading at the zero and see the repository itself, which would be accepted. The
  // subfolder is the other subtle row, because git searches upwards for a .git and would answer
  // for the parent.
  const std::pair<std::string, std::string> cases[] = {
      {"", not_found},
      {(root / "absent").string(), not_found},
      {repo + "/a.txt", not_found},
      {repo + std::string("\0/sub", 5), not_found},
      {repo + "/sub", no_git},  // git itself would accept it
      {root.string(), no_git},
  };
  for (const auto& [path, message] : cases) {
    for (const auto& [name, args] : every_query(path)) {
      auto out = call(name, args);
      ASSERT_FALSE(out.ok()) << name << " " << path;
      EXPECT_EQ(out.error(), message) << name << " " << path;
    }
  }
}

// Covers the states in which the branch or the head is missing, and a linked worktree.
TEST_F(GitCommandsTest, OpeningTellsTopFolderBranchAndHead) {
  const std::string repo = make_repository("repo");
  ASSERT_TRUE(sh(R"sh(
git init -q -b main fresh
cd repo; git worktree add -q ../linked; git rev-parse --short HEAD > ../head
cd ..; git clone -q repo detached; cd detached; git checkout -q --detach
)sh"));
  const std::string head = std::string(trim_unicode_white_space(read_file(root / "head")));
  struct Case {
    std::string folder;
    Json branch;
    Json head;
  };
  // A worktree added without a branch name gets one named after its folder, hence "linked". With a
  // detached head git prints HEAD as the branch, which must come back as null and not as a branch
  // of that name. A repository without a commit has neither value, yet opening it succeeds.
  const Case cases[] = {
      {"repo", "main", head},
      {"linked", "linked", head},  // ".git" is a file here
      {"detached", nullptr, head},
      {"fresh", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // The argument ends in a slash and the answer does not, so the path returned is git's own top
    // folder and not an echo of the argument.
    auto out = call("git_open_repository", {{"path", (root / c.folder).string() + "/"}});
    ASSERT_TRUE(out.ok()) << c.folder << ": " << out.error();
    EXPECT_EQ(*out, (Json{{"path", fs::canonical(root / c.folder).string()},
                          {"displayPath", fs::canonical(root / c.folder).string()},
                          {"branch", c.branch},
                          {"head", c.head}}))
        << c.folder;
  }
}

// The repository has two commits, which is enough to check the order and the lower bound of the
// limit.
TEST_F(GitCommandsTest, TheLogListsNewestFirstWithinTheLimit) {
  const std::string repo = make_repository("repo");
  auto all = call("git_log", {{"path", repo}});
  ASSERT_TRUE(all.ok()) << all.error();
  ASSERT_EQ(all->size(), 2u);
  const Json& newest = (*all)[0];
  EXPECT_EQ(newest["subject"], "二番目の変更");
  EXPECT_EQ((*all)[1]["subject"], "first");
  for (const Json& entry : *all) {
    EXPECT_EQ(entry["author"], "Tester");
    EXPECT_EQ(entry["date"], "2020-01-02T03:04:05+00:00");
    EXPECT_EQ(entry["sha"].get<std::string>().size(), 40u);
    // rfind with position 0 looks at the start alone, so 0 means that the short name is a prefix
    // of the full one.
    EXPECT_EQ(entry["sha"].get<std::string>().rfind(entry["short_sha"].get<std::string>(), 0), 0u);
  }
  // ElementsAre checks the order as well. Keys sorted by name would begin with author, so Json has
  // to keep the order in which they were inserted.
  std::vector<std::string> keys;
  for (const auto& [key, _] : newest.items()) keys.push_back(key);
  EXPECT_THAT(keys, ::testing::ElementsAre("sha", "short_sha", "subject", "author", "date"));

  // A limit of 0 is raised to 1 and gives the newest commit, not an empty list.
  auto one = call("git_log", {{"path", repo}, {"limit", 0}});
  ASSERT_TRUE(one.ok()) << one.error();
  EXPECT_EQ(*one, Json::array({newest}));
  // 1000 is lowered to 200, which is still more than the two commits here, so the answer equals
  // the full log. The number passed to git is checked in
  // EveryCallRunsExactlyItsArgumentsOrNothing.
  auto capped = call("git_log", {{"path", repo}, {"limit", 1000}});
  ASSERT_TRUE(capped.ok());
  EXPECT_EQ(*capped, *all);
}

// Each stage of a.txt has its own word, so a patch shows which two stages were compared: one in
// HEAD~1, two in HEAD, three in the index and four in the working tree.
TEST_F(GitCommandsTest, EachDiffTargetGivesItsPatch) {
  const std::string repo = make_repository("repo");
  struct Case {
    Json target;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // c.md is changed but not staged, so it shows in unstaged and working and is absent from staged.
  // For working, a.txt goes straight from two to four, and the staged three must not appear. b.dat
  // has a new timestamp but the same content, so it must not be listed.
  const Case cases[] = {
      {{{"kind", "unstaged"}}, {"-three\n+four\n", "-c two\n+c three\n"}, {"+three\n", "b.dat"}},
      {{{"kind", "staged"}}, {"-two\n+three\n"}, {"c.md", "+four"}},
      {{{"kind", "working"}}, {"-two\n+four\n", "-c two\n+c three\n"}, {"+three"}},
      {{{"kind", "commit"}, {"sha", "HEAD"}}, {"-one\n+two\n", "-c one\n+c two\n"}, {"three"}},
      {{{"kind", "range"}, {"from", "HEAD~1"}, {"to", "HEAD"}}, {"-one\n+two\n"}, {"three"}},
  };
  for (const auto& c : cases) {
    auto out = call("git_diff", {{"path", repo}, {"target", c.target}});
    ASSERT_TRUE(out.ok()) << c.target.dump() << ": " << out.error();
    const std::string patch = out->get<std::string>();
    for (const auto& s : c.present) EXPECT_THAT(patch, HasSubstr(s)) << c.target.dump();
    for (const auto& s : c.absent) EXPECT_THAT(patch, Not(HasSubstr(s))) << c.target.dump();
  }
  auto commit =
      call("git_diff", {{"path", repo}, {"target", {{"kind", "commit"}, {"sha", "HEAD"}}}});
  // Index 4 is the range row, from HEAD~1 to HEAD. For a commit with one parent this is the same
  // change as the commit target, and the texts must match exactly.
  auto range = call("git_diff", {{"path", repo}, {"target", cases[4].target}});
  EXPECT_EQ(*commit, *range);
}

// A git that logs its arguments and hands over to the real one shows exactly
// what each call runs, and that refused calls run nothing.
TEST_F(GitCommandsTest, EveryCallRunsExactlyItsArgumentsOrNothing) {
  const std::string repo = make_repository("repo");
  // Gives the lookup one filter to find, so the overrides built from its result become visible in
  // the recorded arguments.
  ASSERT_TRUE(
      sh("cd \"$1\"; git config filter.lfs.clean 'git-lfs clean -- %f'\n"
         "git config filter.lfs.required true\n",
         {repo}));
  fs::create_directories(root / "rec");
  const fs::path log = root / "calls";
  write_file(root / "rec" / "git",
             "#!/bin/sh\n" + test::log_call_line(log) + "exec '" + real_git + "' \"$@\"\n", true);
  // Runs before search_path changes and so uses the real git. The full names are needed because
  // the diff is expected to receive these and not HEAD~1 or main.
  ASSERT_TRUE(
      sh("cd \"$1\"; git rev-parse HEAD~1 > ../parent; git rev-parse main > ../main\n", {repo}));
  const std::string parent(trim_unicode_white_space(read_file(root / "parent")));
  const std::string main(trim_unicode_white_space(read_file(root / "main")));
  search_path = (root / "rec").string() + ":" + search_path;

  // Options of git itself, which must stand before the subcommand. They switch off the pager, the
  // file system monitor, the external diff program and the signature check whatever the repository
  // says.
  const std::vector<std::string> fixed = {
      "--no-pager",     "-c", "core.fsmonitor=false",   "-c", "diff.external=", "-c",
      "core.pager=cat", "-c", "log.showSignature=false"};
  // The lookup runs with the fixed settings alone, since the filter names are not known until it
  // has answered.
  std::vector<std::string> discovery = fixed;
  for (const char* a : {"config", "--includes", "--null", "--name-only", "--get-regexp",
                        "^filter\\..*\\.(clean|smudge|process|required)$"}) {
    discovery.emplace_back(a);
  }
  // Later runs also empty the filter found. Its required flag has to go as well: a required filter
  // without a command makes git fail instead of using the content as it is.
  std::vector<std::string> lead = fixed;
  for (const char* a : {"-c", "filter.lfs.clean=", "-c", "filter.lfs.required=false"}) {
    lead.emplace_back(a);
  }
  // Shared by show and all forms of diff. They keep drivers, colours, submodule settings and
  // prefixes of the repository from changing the text of the patch.
  const std::vector<std::string> options = {
      "--no-ext-diff",     "--no-textconv",   "--no-color",     "--ignore-submodules=dirty",
      "--submodule=short", "--src-prefix=a/", "--dst-prefix=b/"};
  // Five fields with the byte 1F between them and 1E after the record. Subjects may contain
  // spaces, tabs or commas, so a printable separator could not be told from the text. parse_log
  // reads this shape.
  const std::string format = "--pretty=format:%H\x1F%h\x1F%s\x1F%an\x1F%aI\x1E";
  using Args = std::vector<std::string>;
  // Puts the options after the subcommand and before the revisions. head is a copy, so the
  // callers' lists stay as they are.
  auto with_options = [&](Args head, const Args& tail) {
    head.insert(head.end(), options.begin(), options.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  auto diff = [&](Json target) { return Json{{"path", repo}, {"target", std::move(target)}}; };
  // After --end-of-options a revision is not taken for an option, and ^{commit} makes git peel
  // tags and refuse anything that is no commit.
  auto resolve = [](const std::string& revision) {
    return Args{"rev-parse", "--verify", "--quiet", "--end-of-options", revision + "^{commit}"};
  };
  auto resolve_tree = [](const std::string& revision) {
    return Args{"rev-parse", "--verify", "--quiet", "--end-of-options", revision + "^{tree}"};
  };
  const std::string not_tree_ish = "コミットまたはツリーを指すリビジョンではありません: ";
  const std::string shape = "コマンド git_diff の引数 target の形式が正しくありません";
  const std::string not_commit = "コミットを指すリビジョンではありません: ";
  struct Case {
    std::string command;
    Json args;
    std::vector<Args> runs;  // subcommand arguments of each git run, in order
    std::string message;     // set when the call fails
  };
  // The runs show how far a call gets. The end of a range is tried as a commit and, if that fails,
  // as a tree; the first end that fails stops the call, so /etc/passwd is not looked up in the
  // first such row. Rows with no runs fail on their arguments. The row with "a b" and an empty
  // `to` shows that `from` is judged first.
  const Case cases[] = {
      {"git_open_repository",
       Json{{"path", repo}},
       {{"rev-parse", "--show-toplevel"},
        {"rev-parse", "--abbrev-ref", "HEAD"},
        {"rev-parse", "--short", "HEAD"}},
       ""},
      {"git_log", Json{{"path", repo}}, {{"log", "-50", "--no-color", format}}, ""},
      {"git_log",
       Json{{"path", repo}, {"limit", nullptr}},
       {{"log", "-50", "--no-color", format}},
       ""},
      {"git_log", Json{{"path", repo}, {"limit", 0}}, {{"log", "-1", "--no-color", format}}, ""},
      {"git_log", Json{{"path", repo}, {"limit", 7}}, {{"log", "-7", "--no-color", format}}, ""},
      {"git_log",
       Json{{"path", repo}, {"limit", 1000}},
       {{"log", "-200", "--no-color", format}},
       ""},
      {"git_diff", diff({{"kind", "unstaged"}}), {with_options({"diff"}, {})}, ""},
      {"git_diff", diff({{"kind", "staged"}}), {with_options({"diff", "--staged"}, {})}, ""},
      {"git_diff", diff({{"kind", "working"}}), {with_options({"diff", "HEAD"}, {})}, ""},
      // Revisions reach the diff only as the full names of their commits.
      {"git_diff",
       diff({{"kind", "commit"}, {"sha", "HEAD~1"}}),
       {resolve("HEAD~1"),
        with_options({"show", "--format=", "--patch", "--diff-merges=first-parent"}, {parent})},
       ""},
      {"git_diff",
       diff({{"kind", "range"}, {"from", "HEAD~1"}, {"to", "main"}}),
       {resolve("HEAD~1"), resolve("main"), with_options({"diff"}, {parent, main})},
       ""},
      // Paths outside the repository would make git compare the two files.
      {"git_diff",
       diff({{"kind", "range"}, {"from", "/etc/hostname"}, {"to", "/etc/passwd"}}),
       {resolve("/etc/hostname"), resolve_tree("/etc/hostname")},
       not_tree_ish + "/etc/hostname"},
      {"git_diff",
       diff({{"kind", "range"}, {"from", "HEAD"}, {"to", "/etc/passwd"}}),
       {resolve("HEAD"), resolve("/etc/passwd"), resolve_tree("/etc/passwd")},
       not_tree_ish + "/etc/passwd"},
      // A file's content instead of a patch.
      {"git_diff",
       diff({{"kind", "commit"}, {"sha", "HEAD:a.txt"}}),
       {resolve("HEAD:a.txt")},
       not_commit + "HEAD:a.txt"},
      {"git_diff", diff({{"kind", "commit"}, {"sha", "-p"}}), {}, "リビジョンとして扱えません: -p"},
      {"git_diff",
       diff({{"kind", "range"}, {"from", "--output=x"}, {"to", "HEAD"}}),
       {},
       "リビジョンとして扱えません: --output=x"},
      {"git_diff",
       diff({{"kind", "range"}, {"from", "HEAD"}, {"to", "-R"}}),
       {},
       "リビジョンとして扱えません: -R"},
      {"git_diff",
       diff({{"kind", "range"}, {"from", "a b"}, {"to", ""}}),
       {},
       "リビジョンに使えない文字が含まれています: a b"},
      {"git_diff", diff({{"kind", "commit"}, {"sha", ""}}), {}, "リビジョンが空です"},
      {"git_diff", diff({{"kind", "commit"}}), {}, shape},
      {"git_diff", diff({{"kind", "commit"}, {"sha", nullptr}}), {}, shape},
      {"git_diff", diff({{"kind", "commit"}, {"sha", 5}}), {}, shape},
      {"git_diff", diff({{"kind", "range"}, {"from", "HEAD"}}), {}, shape},
      {"git_diff", diff({{"kind", "branch"}}), {}, shape},
      {"git_diff", diff(Json::object()), {}, shape},
      {"git_diff",
       diff("unstaged"),
       {},
       "コマンド git_diff の引数 target はオブジェクトで指定してください"},
      {"git_diff", Json{{"path", repo}}, {}, "コマンド git_diff の引数 target がありません"},
      {"git_log",
       Json{{"path", repo}, {"limit", -1}},
       {},
       "コマンド git_log の引数 limit は0 以上の整数で指定してください"},
      {"git_open_repository",
       Json::object(),
       {},
       "コマンド git_open_repository の引数 path がありません"},
  };
  for (const auto& c : cases) {
    // The log starts empty for each row. A refused call leaves no file at all, which has to read
    // back as an empty list.
    fs::remove(log);
    auto out = call(c.command, c.args);
    const std::string label = c.command + " " + c.args.dump();
    if (c.message.empty()) {
      EXPECT_TRUE(out.ok()) << label << ": " << out.error();
    } else {
      ASSERT_FALSE(out.ok()) << label;
      EXPECT_EQ(out.error(), c.message) << label;
    }
    // One filter lookup leads the runs of each call.
    std::vector<Args> expected;
    // A call refused for its arguments must not even do the filter lookup, so nothing is expected
    // then.
    if (!c.runs.empty()) expected.push_back(discovery);
    for (const Args& run : c.runs) {
      Args full = lead;
      full.insert(full.end(), run.begin(), run.end());
      expected.push_back(full);
    }
    EXPECT_EQ(test::read_call_log(log), expected) << label;
  }
}

// Git writes far more here than a pipe can hold, so its output has to be read while it runs, and
// no limit on its size may cut it short.
TEST_F(GitCommandsTest, ADiffOfTensOfMegabytesComesBackWhole) {
  ASSERT_TRUE(sh("git init -q -b main big\n"));
  std::string text;
  text.reserve(26u << 20);
  // 25u << 20 is 26,214,400 bytes. The loop passes that by less than one line, so the 26 MiB
  // reserved above are enough and the string does not grow again.
  for (int i = 0; text.size() < (25u << 20); ++i) {
    text +=
        "line " + std::to_string(i) + " the quick brown fox jumps over the lazy dog 0123456789\n";
  }
  write_file(root / "big" / "big.txt", text);
  // The repository has no commit, so the staged diff shows the whole file as added.
  ASSERT_TRUE(sh("cd big; git add big.txt; git diff --staged > ../big.patch\n"));
  auto out =
      call("git_diff", {{"path", (root / "big").string()}, {"target", {{"kind", "staged"}}}});
  ASSERT_TRUE(out.ok()) << out.error();
  // A reference into the Json, which avoids another copy of the patch.
  const std::string& patch = out->get_ref<const std::string&>();
  EXPECT_GT(patch.size(), 25u << 20);
  // EXPECT_EQ would print both texts on a failure, tens of megabytes each.
  EXPECT_TRUE(patch == read_file(root / "big.patch"));
}

// Six threads share one table and one context, so a call may not keep state that another could
// disturb.
TEST_F(GitCommandsTest, QueriesFromSeveralThreadsAtOnceAgree) {
  const std::string repo = make_repository("repo");
  auto expected = call("git_open_repository", {{"path", repo}});
  ASSERT_TRUE(expected.ok());
  // Sized before the threads start and not resized afterwards. Each thread writes its own element,
  // so no lock is needed.
  std::vector<Json> answers(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // i is captured by value because the loop goes on changing it; the rest outlives the threads,
    // which are joined below. An error is stored as its text, so it appears in the comparison on
    // the main thread.
    threads.emplace_back([&, i] {
      auto out = call("git_open_repository", {{"path", repo}});
      answers[i] = out.ok() ? *out : Json(out.error());
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& answer : answers) EXPECT_EQ(answer, *expected);
}

// Here the commands are registered without the fixture's environment, so git is found and run with
// what the program chooses for itself.
TEST_F(GitCommandsTest, TheProgramsTableHasTheGitCommandsWithItsOwnEnvironment) {
  const std::string repo = make_repository("repo");
  CommandTable all;
  register_all_commands(all);
  for (const char* name : {"git_open_repository", "git_log", "git_diff"}) {
    EXPECT_TRUE(all.contains(name)) << name;
  }
  auto out = all.call("git_log", {{"path", repo}, {"limit", 1}}, ctx);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ((*out)[0]["subject"], "二番目の変更");
}

// parse_log is tested on plain strings, without git, for shapes that are hard to provoke from a
// real repository.
TEST(GitLogParsing, RecordsAreSplitTrimmedAndSkippedByTheirFields) {
  const std::string u = "\x1F";
  const std::string r = "\x1E";
  struct Case {
    std::string output;
    std::vector<std::vector<std::string>> entries;
  };
  // Blank records vanish, and one with four fields is dropped while its neighbour is kept. An
  // empty subject is still a field, so that record stays. White space goes from the ends of a
  // record, including the line break git puts between two, but not from within it: " subject "
  // keeps its spaces. The last row also lacks the closing 1E and is still read.
  const Case cases[] = {
      {"", {}},
      {"\n" + r + " \n" + r, {}},
      {"a" + u + "b" + u + "c" + u + "d" + u + "e" + r + "\n" + "f" + u + "g" + u + "h" + u + "i" +
           u + "j" + r,
       {{"a", "b", "c", "d", "e"}, {"f", "g", "h", "i", "j"}}},
      // The date runs to the end of the record, separators and all.
      {"a" + u + "b" + u + "c" + u + "d" + u + "e" + u + "x" + r, {{"a", "b", "c", "d", "e\x1Fx"}}},
      {"a" + u + "b" + u + "c" + u + "d" + r + "keep" + u + "b" + u + "" + u + "d" + u + "e" + r,
       {{"keep", "b", "", "d", "e"}}},
      {"\xE3\x80\x80"
       "a" +
           u + "b" + u + " subject " + u + "d" + u + "e\n",
       {{"a", "b", " subject ", "d", "e"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> seen;
    for (const auto& e : parse_log(c.output)) {
      seen.push_back({e.sha, e.short_sha, e.subject, e.author, e.date});
    }
    EXPECT_EQ(seen, c.entries) << testing::PrintToString(c.output);
  }
}

// No limit means 50, and a number is moved to the nearer end of 1 to 200: 0 becomes 1 and 201
// becomes 200. The largest 64-bit value must end at 200 too, which a conversion to a signed type
// before the comparison would spoil.
TEST(GitLogParsing, TheLimitDefaultsTo50AndStaysWithin1To200) {
  const std::pair<std::optional<std::uint64_t>, std::uint64_t> cases[] = {
      {std::nullopt, 50}, {0, 1}, {1, 1}, {50, 50}, {200, 200}, {201, 200}, {UINT64_MAX, 200}};
  for (const auto& [requested, limit] : cases) EXPECT_EQ(log_limit(requested), limit);
}

}  // namespace
}  // namespace kelvorin::engine
