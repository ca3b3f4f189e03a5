// Copying entries across a folder comparison, moving them to the trash and
// undoing it, through the engine's commands, checked by reading both trees,
// the trash and a canary folder beside them with diff and cmp.
//
// Each case runs in a forked child: without root's power over files (so a
// read-only folder is one), with a data home of its own (so the trash is the
// test's), and for the full disk on a tiny tmpfs in a private namespace.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "child_support.hpp"
#include "command_table.hpp"
#include "folder_session.hpp"
#include "native_engine_state.hpp"
#include "test_support.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;

// Turns the engine's status events into something a test can block on: emit records the generation
// of the latest completed comparison, and wait_for sleeps until that number is high enough. The
// mutex covers last_ because events may arrive on a different thread from the waiting one.
class Completions final : public EventSink {
 public:
  void emit(std::string_view name, const Json& payload) override {
    if (name != kFolderStatusEvent) return;
    std::lock_guard lock(mutex_);
    if (payload["phase"] == "completed") last_ = payload["generation"].get<int>();
    // Phases other than completed wake the waiter too; that costs nothing, as the predicate in
    // wait_for checks last_ again.
    changed_.notify_all();
  }
  // Returns at once if the generation has already completed, so an event that arrives before the
  // wait is not lost. There is no timeout: waiting for a comparison that was not started hangs the
  // test.
  void wait_for(int generation) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return last_ >= generation; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int last_ = 0;
};

// With `set -e` a failing command in a `;` list ends the script with a non-zero status, so a
// broken setup step is not hidden by the later ones. Because diff, cmp and test report through
// their exit status, the same helper serves for checks.
bool sh(const std::string& script) { return std::system(("set -e; " + script).c_str()) == 0; }

// Single quotes keep spaces and `$` literal for the shell; a path that itself holds a single quote
// would end the quoting early.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// One comparison of `left` and `right`, driven through the command table.
struct Bench {
  CommandTable table;
  Completions events;
  NativeEngineState state;
  NoDialogs dialogs;
  // Members are initialised in declaration order, so ctx has to stay below the three objects it is
  // built from.
  CommandContext ctx{state, dialogs, events};
  std::string session;
  // Number of the comparison last waited for. It is counted here, not read from the engine, so it
  // holds only while each settle() matches exactly one new comparison, starting from 1.
  int generation = 0;
  std::map<std::string, std::uint64_t> rows;  // path → row id
  Json counts;

  // Returns only after the first comparison has completed, so rows and counts can be used straight
  // away.
  explicit Bench(const fs::path& left, const fs::path& right) {
    register_all_commands(table);
    auto l = table.call("native_open_folder", {{"path", left.string()}}, ctx);
    auto r = table.call("native_open_folder", {{"path", right.string()}}, ctx);
    auto started =
        table.call("native_start_folder_comparison",
                   {{"leftFolderId", (*l)["folderId"]}, {"rightFolderId", (*r)["folderId"]}}, ctx);
    session = (*started)["sessionId"];
    settle();
  }
  // Runs before any member is destroyed, so the engine shuts down while the event sink and the
  // context still exist.
  ~Bench() { state.shut_down(); }

  // Waits for the next comparison, then reloads rows and counts from it. Call it once after each
  // command that starts a comparison: an extra call blocks for good, and a missed one leaves the
  // next call waiting for a generation that is already over, so it reads too early.
  void settle() {
    events.wait_for(++generation);
    auto page = table.call("native_get_folder_page",
                           {{"sessionId", session}, {"filter", "all"}, {"start", 0}}, ctx);
    rows.clear();
    for (const auto& row : (*page)["rows"]) rows[row["path"]] = row["id"];
    counts = (*table.call("native_get_folder_status", {{"sessionId", session}}, ctx))["counts"];
  }
  // Translates paths into the row ids of the current comparison and sends its generation along,
  // which is how the engine can tell a stale request.
  Result<Json> plan(const std::string& action, const std::vector<std::string>& paths) {
    Json ids = Json::array();
    for (const auto& p : paths) {
      // An unknown path throws with the list of known rows, so a typo in a test does not pass for
      // a refusal by the engine.
      if (!rows.count(p)) {
        std::string known;
        for (const auto& [k, v] : rows) known += k + " ";
        throw std::runtime_error("no row " + p + " among " + known);
      }
      ids.push_back(rows.at(p));
    }
    return table.call("native_plan_folder_sync",
                      {{"sessionId", session},
                       {"generation", generation},
                       {"action", action},
                       {"selection", {{"rowIds", ids}}}},
                      ctx);
  }
  // Gives the result object on success and the bare error on failure; callers tell them apart with
  // is_object(). A failed run returns before settle(), which would otherwise wait for a comparison
  // that may not come.
  Json run(const Json& plan) {
    auto done = table.call("native_run_folder_sync",
                           {{"sessionId", session}, {"planId", plan["planId"]}}, ctx);
    if (!done.ok()) return Json(done.error());
    settle();
    return *done;
  }
  Json undo() {
    auto done = table.call("native_undo_folder_sync", {{"sessionId", session}}, ctx);
    if (!done.ok()) return Json(done.error());
    settle();
    return *done;
  }
};

// For lambdas that return std::string, where an empty string means success. A failure returns its
// message from the child, since a gtest failure recorded there would stay in the child's memory.
// `what` is evaluated only on failure, so it may call error() or dump().
#define CHECK(condition, what)                                        \
  do {                                                                \
    if (!(condition)) return std::string(what) + " (" #condition ")"; \
  } while (false)

// Takes plain strings or objects with a path, and ends each name with `;`, so two entries give
// `a;b;`. Comparing the result checks order as well as content.
std::string names_of(const Json& list) {
  std::string out;
  for (const auto& e : list)
    out += (e.is_string() ? e.get<std::string>() : e["path"].get<std::string>()) + ";";
  return out;
}

// The trash's files, by name, and the original path each record names.
std::map<std::string, std::string> trash_of(const fs::path& data) {
  std::map<std::string, std::string> out;
  // Before anything is trashed the folder may not exist, and directory_iterator would throw on it.
  if (!fs::exists(data / "Trash/info")) return out;
  for (const auto& e : fs::directory_iterator(data / "Trash/info")) {
    const std::string text = read_file(e.path());
    const auto at = text.find("Path=");
    // For `[Trash Info]`, newline, `Path=/r/x.txt`, newline: at is 13 and the line ends at 26, so
    // 26 - 13 - 5 = 8 characters are taken, `/r/x.txt`. Percent escapes are not decoded, so a
    // comparison with a real path needs names without them. The key drops `.trashinfo` and so
    // names the entry in Trash/files.
    out[e.path().stem()] = text.substr(at + 5, text.find('\n', at) - at - 5);
  }
  return out;
}

TEST(FolderSync, CopiesTheCasesAcrossAndUndoRestoresBothTreesByteForByte) {
  TempDir dir("kv-sync");
  const fs::path L = dir.path() / "left", R = dir.path() / "right", C = dir.path() / "canary",
                 D = dir.path() / "data";
  // The odd attributes each serve a later check: 0640 against 0444 shows whose mode a replacement
  // takes, the 2001 dates expose a copy stamped with the current time, and the 0555 folder makes
  // one copy fail. The .orig trees are taken last, with cp -a, so they keep modes, times and links
  // for the comparison after undo.
  ASSERT_TRUE(
      sh("cd " + q(dir.path()) +
         "; mkdir -p left/tree/deep left/tree/void left/ro right/ro canary data"
         "; printf 'canary\\n' > canary/c.txt"
         "; printf 'new\\n' > left/new.txt"
         "; printf 'left version\\n' > left/replace.txt; printf 'right\\n' > right/replace.txt"
         "; chmod 0640 left/replace.txt; chmod 0444 right/replace.txt"
         "; printf 'a\\n' > left/tree/a.txt; printf 'x\\n' > left/tree/deep/x.txt"
         "; ln -s ../../canary/c.txt left/tree/out.lnk"
         "; ln -s ../canary/c.txt left/link.lnk"
         "; printf 'blocked\\n' > left/ro/f.txt; chmod 0555 right/ro"
         "; printf 'one\\n' > left/changed.txt; printf 'two\\n' > right/changed.txt"
         "; touch -d 2001-01-01 left/tree/deep/x.txt left/new.txt"
         "; cp -a canary canary.orig; cp -a left left.orig; cp -a right right.orig"));
  // Declared after dir and so destroyed before it: right/ro is writable again by the time the
  // temporary folder goes, and anything that did land in it can be deleted.
  struct Writable {
    fs::path path;
    ~Writable() { ::chmod(path.c_str(), 0755); }
  } writable{R / "ro"};
  EXPECT_CHILD([&]() -> std::string {
    // Root ignores mode bits, and the copy into right/ro would then succeed. This comes before
    // Bench so the engine runs without those powers from the start.
    if (auto dropped = test::drop_file_powers(); !dropped.empty()) return dropped;
    ::setenv("XDG_DATA_HOME", D.c_str(), 1);
    Bench b(L, R);
    // The seven are the files, the links and the empty folder tree/void; tree and tree/deep, which
    // have contents, are not counted. The two that differ are replace.txt and changed.txt.
    CHECK(b.counts["leftOnly"] == 7 && b.counts["different"] == 2,
          "first counts " + b.counts.dump());
    auto plan =
        b.plan("copy-right", {"new.txt", "replace.txt", "tree/a.txt", "tree/deep/x.txt",
                              "tree/out.lnk", "tree/void", "link.lnk", "ro/f.txt", "changed.txt"});
    CHECK(plan.ok(), plan.ok() ? "" : plan.error());
    const Json& totals = (*plan)["totals"];
    CHECK(totals["create"]["count"] == 7 && totals["replace"]["count"] == 2,
          "plan totals " + totals.dump() + (*plan)["refused"].dump());
    // new.txt, tree/a.txt, tree/deep/x.txt, the two links (their targets' lengths), ro/f.txt.
    CHECK(totals["create"]["bytes"] == 4 + 2 + 2 + 18 + 15 + 8, "plan bytes " + totals.dump());
    // Changed after the comparison: same size, same time, other bytes.
    CHECK(sh("cd " + q(R) +
             "; printf 'TWO\\n' > changed.txt; touch -r ../right.orig/changed.txt changed.txt"),
          "cannot change the target");
    Json done = b.run(*plan);
    // Replacements come first, then new entries by path, whatever order they were selected in. The
    // seven here and the two below account for all nine selected rows.
    CHECK(names_of(done["done"]) ==
              "replace.txt;link.lnk;new.txt;tree/a.txt;tree/deep/x.txt;tree/out.lnk;tree/void;",
          "done " + done.dump());
    CHECK(names_of(done["notDone"]) == "changed.txt;ro/f.txt;", "not done " + done.dump());
    CHECK(done["notDone"][0]["reason"].get<std::string>().find("変更") != std::string::npos,
          "the changed target's reason");
    // The right tree now holds the copies, with the left's bytes, modes and times.
    CHECK(sh("diff -r --no-dereference " + q(L / "tree") + " " + q(R / "tree")), "the folder copy");
    CHECK(sh("cmp " + q(L / "new.txt") + " " + q(R / "new.txt")), "the new file");
    CHECK(sh("cmp " + q(L / "replace.txt") + " " + q(R / "replace.txt")), "the replaced file");
    CHECK(fs::read_symlink(R / "link.lnk") == "../canary/c.txt", "the link is copied as a link");
    // diff compares contents only, so mode and modification time are checked apart, the time in
    // whole seconds.
    CHECK(sh("test \"$(stat -c %a:%Y " + q(L / "tree/deep/x.txt") + ")\" = \"$(stat -c %a:%Y " +
             q(R / "tree/deep/x.txt") + ")\""),
          "mode and time kept");
    CHECK(sh("test \"$(stat -c %a " + q(R / "replace.txt") + ")\" = 640"), "the copy's mode");
    CHECK(read_file(R / "changed.txt") == "TWO\n", "the changed target is left alone");
    CHECK(!fs::exists(R / "ro/f.txt"), "nothing in the read-only folder");
    // The replaced file is in the trash, recorded under its original path.
    const auto trash = trash_of(D);
    CHECK(trash.size() == 1 && trash.begin()->second == (R / "replace.txt").string(),
          "the trash holds the replaced file");
    CHECK(read_file(D / "Trash/files" / trash.begin()->first) == "right\n", "its bytes");
    // What remains is exactly what was not done: ro/f.txt on the left only, and changed.txt still
    // different.
    CHECK(b.counts["leftOnly"] == 1 && b.counts["different"] == 1,
          "counts after " + b.counts.dump());
    // Nothing else is left beside the targets.
    CHECK(sh("test -z \"$(find " + q(L) + " " + q(R) + " -name '*kelvorin*')\""), "no stage left");

    Json undone = b.undo();
    CHECK(undone.is_object() && undone["undoNotDone"].empty(), "undo " + undone.dump());
    // This edit was made by the test, not by the engine, so undo does not revert it; it has to be
    // put back by hand before the trees are compared.
    CHECK(sh("cd " + q(R) +
             "; printf 'two\\n' > changed.txt; touch -r ../right.orig/changed.txt changed.txt"),
          "cannot put the target back");
    CHECK(sh("diff -r --no-dereference " + q(L) + " " + q(dir.path() / "left.orig")),
          "left restored");
    CHECK(sh("diff -r --no-dereference " + q(R) + " " + q(dir.path() / "right.orig")),
          "right restored");
    // The original was 0444 while its replacement was 0640, so this fails if undo restores only
    // the bytes.
    CHECK(sh("test \"$(stat -c %a:%Y " + q(R / "replace.txt") + ")\" = \"$(stat -c %a:%Y " +
             q(dir.path() / "right.orig/replace.txt") + ")\""),
          "the restored file's mode and time");
    CHECK(trash_of(D).empty(), "the trash gave it back");
    CHECK(b.counts["leftOnly"] == 7, "counts after undo " + b.counts.dump());
    // The error comes back as a non-object, and undo() skips settle(), so this call does not hang.
    CHECK(!b.undo().is_object(), "a second undo has nothing to undo");
    return "";
  });
  // Checked after the child has ended: both copied links point into the canary folder, and writing
  // through either would show here.
  EXPECT_TRUE(sh("diff -r --no-dereference " + q(dir.path() / "canary") + " " +
                 q(dir.path() / "canary.orig")));
}

TEST(FolderSync, TrashesEitherSideOrBothAndUndoBringsThemBack) {
  TempDir dir("kv-sync");
  const fs::path L = dir.path() / "left", R = dir.path() / "right", D = dir.path() / "data";
  ASSERT_TRUE(sh("cd " + q(dir.path()) +
                 "; mkdir -p left/f/g right data; printf '1\\n' > left/f/g/one.txt"
                 "; printf 'l\\n' > left/both.txt; printf 'r\\n' > right/both.txt"
                 "; printf 'r\\n' > right/only.txt; cp -a left left.orig; cp -a right right.orig"));
  EXPECT_CHILD([&]() -> std::string {
    if (auto dropped = test::drop_file_powers(); !dropped.empty()) return dropped;
    ::setenv("XDG_DATA_HOME", D.c_str(), 1);
    Bench b(L, R);
    auto plan = b.plan("trash-both", {"f/g/one.txt", "both.txt", "only.txt"});
    CHECK(plan.ok(), plan.ok() ? "" : plan.error());
    // Three rows give four removals, because both.txt is trashed on each side.
    CHECK((*plan)["totals"]["remove"]["count"] == 4, "plan " + plan->dump());
    Json done = b.run(*plan);
    CHECK(done["notDone"].empty(), "done " + done.dump());
    // Looks for files only; the emptied folders f and f/g may stay.
    CHECK(sh("test -z \"$(find " + q(L) + " " + q(R) + " -type f)\""),
          "no file left on either side");
    // The two both.txt files share one trash, so each needs a name of its own there for all four
    // records to exist.
    CHECK(trash_of(D).size() == 4, "four records in the trash");
    CHECK(b.undo()["undoNotDone"].empty(), "undo");
    CHECK(sh("diff -r " + q(L) + " " + q(dir.path() / "left.orig") + " && diff -r " + q(R) + " " +
             q(dir.path() / "right.orig")),
          "both trees restored");
    CHECK(trash_of(D).empty(), "the trash is empty again");
    return "";
  });
}

// Undo leaves a copy the user changed afterwards, and says so.
TEST(FolderSync, UndoKeepsACopyThatChangedAfterTheAction) {
  TempDir dir("kv-sync");
  const fs::path L = dir.path() / "left", R = dir.path() / "right", D = dir.path() / "data";
  ASSERT_TRUE(sh("cd " + q(dir.path()) + "; mkdir -p left right data; printf 'a\\n' > left/a.txt"));
  EXPECT_CHILD([&]() -> std::string {
    ::setenv("XDG_DATA_HOME", D.c_str(), 1);
    Bench b(L, R);
    auto plan = b.plan("copy-right", {"a.txt"});
    CHECK(plan.ok(), "plan");
    b.run(*plan);
    CHECK(sh("printf 'edited\\n' > " + q(R / "a.txt")), "edit");
    Json undone = b.undo();
    // An entry that cannot be undone is listed in the result and does not fail the whole command,
    // so undone is still an object.
    CHECK(undone["undoNotDone"].size() == 1, "undo " + undone.dump());
    CHECK(read_file(R / "a.txt") == "edited\n", "the edited copy stays");
    return "";
  });
}

// A link planted where a folder was, after the comparison, is not followed
// out: the copy stops and the folder it points to is untouched.
TEST(FolderSync, AFolderSwappedForALinkOutsideStopsTheCopy) {
  TempDir dir("kv-sync");
  const fs::path L = dir.path() / "left", R = dir.path() / "right", D = dir.path() / "data";
  ASSERT_TRUE(sh("cd " + q(dir.path()) +
                 "; mkdir -p left/s right/s canary data; printf 'a\\n' > left/s/a.txt"));
  EXPECT_CHILD([&]() -> std::string {
    ::setenv("XDG_DATA_HOME", D.c_str(), 1);
    Bench b(L, R);
    auto plan = b.plan("copy-right", {"s/a.txt"});
    // right/s already exists, so the plan holds just the file and no step that creates the folder.
    CHECK(plan.ok() && (*plan)["steps"].size() == 1, "plan");
    // The link target is resolved from right, so it leads to the canary folder beside both trees.
    CHECK(sh("rmdir " + q(R / "s") + "; ln -s ../canary " + q(R / "s")), "swap");
    Json done = b.run(*plan);
    CHECK(done["done"].empty() && done["notDone"].size() == 1, "done " + done.dump());
    CHECK(fs::is_empty(dir.path() / "canary"), "nothing written through the link");
    return "";
  });
}

TEST(FolderSync, AFullDiskStopsTheCopyAndLeavesTheTargetAlone) {
  TempDir dir("kv-sync");
  const fs::path M = dir.path() / "mnt", D = dir.path() / "data";
  fs::create_directories(M);
  fs::create_directories(D);
  EXPECT_CHILD([&]() -> std::string {
    // The disk holds 1048576 bytes. The source takes 700000 of them, and a second 700000 for the
    // copy would need 1400000, so the copy runs out of space partway.
    if (auto mounted = test::mount_small_tmpfs(M, 1 << 20); !mounted.empty()) return mounted;
    ::setenv("XDG_DATA_HOME", D.c_str(), 1);
    CHECK(sh("cd " + q(M) +
             "; mkdir left right; head -c 700000 /dev/urandom > left/big.bin"
             "; printf 'old\\n' > right/big.bin"),
          "setup");
    Bench b(M / "left", M / "right");
    auto plan = b.plan("copy-right", {"big.bin"});
    CHECK(plan.ok(), "plan");
    Json done = b.run(*plan);
    CHECK(done["done"].empty() && done["notDone"].size() == 1, "done " + done.dump());
    const std::string reason = done["notDone"][0]["reason"];
    // Compared with strerror's own text, so the check does not depend on the wording of the C
    // library or locale.
    CHECK(reason.find(std::strerror(ENOSPC)) != std::string::npos, "reason " + reason);
    CHECK(read_file(M / "right/big.bin") == "old\n", "the target stays");
    // The partly written copy must be gone too, not just kept away from the target's name.
    CHECK(test::names_in(M / "right") == std::vector<std::string>{"big.bin"}, "nothing beside");
    // The old file may go to the trash only once its replacement is complete; trashing it first
    // would leave a record here.
    CHECK(trash_of(D).empty(), "nothing trashed");
    return "";
  });
}

TEST(FolderSync, AMergeResultReplacesTheRightFileAndUndoBringsTheOldOneBack) {
  TempDir dir("kv-sync");
  const fs::path L = dir.path() / "left", R = dir.path() / "right", D = dir.path() / "data";
  ASSERT_TRUE(sh("cd " + q(dir.path()) +
                 "; mkdir -p left right data; printf 'a\\nb\\n' > left/m.txt"
                 "; printf 'a\\nc\\n' > right/m.txt; chmod 0640 right/m.txt"
                 "; printf 'x\\n' > left/n.txt; printf 'y\\n' > right/n.txt"
                 "; cp -a right right.orig"));
  EXPECT_CHILD([&]() -> std::string {
    ::setenv("XDG_DATA_HOME", D.c_str(), 1);
    Bench b(L, R);
    // Calls the save command directly, without the settle() that run() includes, so after a
    // successful save the caller has to settle.
    auto save = [&](const std::string& path, const std::string& text) {
      return b.table.call("native_save_folder_merge",
                          {{"sessionId", b.session},
                           {"generation", b.generation},
                           {"rowId", b.rows.at(path)},
                           {"text", text}},
                          b.ctx);
    };
    // Written outside after the comparison: the save is refused.
    CHECK(sh("printf 'z\\nz\\n' > " + q(R / "n.txt")), "edit");
    CHECK(!save("n.txt", "merged\n").ok(), "a changed file is not replaced");
    CHECK(read_file(R / "n.txt") == "z\nz\n", "and stays as written");
    // cp -p brings back the modification time along with the bytes, and the final comparison with
    // right.orig needs n.txt as it was.
    CHECK(sh("cp -p " + q(dir.path() / "right.orig/n.txt") + " " + q(R / "n.txt")), "put back");

    auto saved = save("m.txt", "a\nb\nc\n");
    CHECK(saved.ok() && (*saved)["done"].size() == 1, saved.ok() ? saved->dump() : saved.error());
    // Without this, the settle() inside undo() would wait for the save's comparison and read its
    // rows before the undo's own comparison was done.
    b.settle();
    CHECK(read_file(R / "m.txt") == "a\nb\nc\n", "the merge result is in place");
    // The merge arrives as plain text with no mode of its own, so 0640 has to come from the file
    // it replaces.
    CHECK(sh("test \"$(stat -c %a " + q(R / "m.txt") + ")\" = 640"), "its mode is kept");
    const auto trash = trash_of(D);
    CHECK(trash.size() == 1 && read_file(D / "Trash/files" / trash.begin()->first) == "a\nc\n",
          "the old file is in the trash");
    CHECK(b.undo()["undoNotDone"].empty(), "undo");
    CHECK(sh("diff -r " + q(R) + " " + q(dir.path() / "right.orig")), "the right tree restored");
    return "";
  });
}

TEST(FolderSync, RefusesRowsThatCannotTakeTheActionAndStalePlans) {
  TempDir dir("kv-sync");
  const fs::path L = dir.path() / "left", R = dir.path() / "right";
  ASSERT_TRUE(
      sh("cd " + q(dir.path()) +
         "; mkdir -p left/d right/d right/k; printf 's\\n' > left/same.txt; cp left/same.txt right/"
         "; printf 'x\\n' > left/k; printf 'r\\n' > right/r.txt"));
  // No child or private data home is needed, as no step here is carried out and nothing reaches
  // the trash.
  Bench b(L, R);
  auto plan = b.plan("copy-right", {"same.txt", "k", "r.txt"});
  ASSERT_TRUE(plan.ok()) << plan.error();
  // same.txt is equal on both sides, k is a file on the left but a folder on the right, and r.txt
  // has no left side to copy. Planning still succeeds, with each row listed under refused.
  EXPECT_TRUE((*plan)["steps"].empty());
  EXPECT_EQ((*plan)["refused"].size(), 3u);
  // A plan made for an older comparison is refused.
  auto again = b.table.call("native_plan_folder_sync",
                            {{"sessionId", b.session},
                             {"generation", b.generation + 5},
                             {"action", "copy-left"},
                             {"selection", {{"rowIds", {0}}}}},
                            b.ctx);
  EXPECT_FALSE(again.ok());
  // The plan id is made up, not taken from a plan, so the command has to answer with an error.
  auto run_twice = b.table.call("native_run_folder_sync",
                                {{"sessionId", b.session}, {"planId", "sync-unknown"}}, b.ctx);
  EXPECT_FALSE(run_twice.ok());
}

}  // namespace
}  // namespace kelvorin::engine
