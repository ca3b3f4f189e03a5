// The native engine through its commands: picking sources, running jobs and
// reading their sessions, with a scripted dialog and real temporary files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "command_table.hpp"
#include "file_system.hpp"
#include "native_engine_state.hpp"
#include "pick_memory.hpp"
#include "source_registry.hpp"

namespace kelvorin::engine {
namespace {

namespace fs = std::filesystem;

// Answers each pick with the next scripted path (nullopt: cancelled).
class ScriptedDialogs final : public FileDialogs {
 public:
  // Queue one answer for each dialog a test expects: pick_file takes the front entry without
  // checking that there is one.
  std::vector<Result<std::optional<std::string>>> answers;
  std::vector<OpenFileRequest> requests;
  // The request is kept before the answer is taken, so a test can check the title and filters even
  // for a cancelled or failed pick.
  Result<std::optional<std::string>> pick_file(const OpenFileRequest& request) override {
    requests.push_back(request);
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

// Jobs report while the test goes on running, so one mutex guards the list for both sides. Any
// event under another name fails the test that caused it.
class RecordingEvents final : public EventSink {
 public:
  void emit(std::string_view name, const Json& payload) override {
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(name, "native-engine://job-status");
    events_.push_back(payload);
  }
  // Returns copies in the order of arrival, so a test can walk them without the lock while further
  // events come in.
  std::vector<Json> of(const std::string& job_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Json> out;
    for (const auto& e : events_) {
      if (e["jobId"] == job_id) out.push_back(e);
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<Json> events_;
};

// The system's files, except that reads past the first `free_reads` wait
// until the gate opens: jobs then stay "running" for as long as a test needs.
// Only files whose path ends with `gated` are held (all by default).
class GatedFileSystem final : public FileSystem {
 public:
  // The free reads are counted over all gated files of this object together, not per file. An
  // empty `gated` matches each path, because every string ends with the empty one.
  explicit GatedFileSystem(int free_reads, std::string gated = "")
      : free_reads_(free_reads), gated_(std::move(gated)) {}
  // A failed open passes on the system's own error. A file that is not gated is returned
  // unwrapped, so its reads neither wait nor count.
  Result<std::unique_ptr<OpenFile>> open(const std::string& path) override {
    auto file = system_file_system()->open(path);
    if (!file) return error(file.error());
    if (!path.ends_with(gated_)) return std::move(*file);
    return std::unique_ptr<OpenFile>(std::make_unique<File>(this, std::move(*file)));
  }
  // The gate stays open once opened. Opening it again changes nothing, so a test may open it and
  // leave TearDown to do the same.
  void open_gate() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Counts reads that have begun, including one still waiting at the gate, so a test can tell that
  // a job has arrived there.
  int reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
  }

 private:
  // Keeps a plain pointer to its file system, which must therefore outlive every file it opened.
  // The fixture's `gate` pointer takes care of that.
  struct File final : OpenFile {
    File(GatedFileSystem* gate_owner, std::unique_ptr<OpenFile> wrapped)
        : owner(gate_owner), inner(std::move(wrapped)) {}
    // Metadata never waits, so a source can be picked while the gate is closed.
    Result<FileInfo> info() override { return inner->info(); }
    Result<std::size_t> read(char* buffer, std::size_t count) override {
      {
        // The lock ends with this block, before the real read. While a read waits, the condition
        // variable gives the mutex back, so open_gate() and reads() still get through.
        std::unique_lock<std::mutex> lock(owner->mutex_);
        ++owner->reads_;
        // With three free reads, reads 1 to 3 pass and the fourth waits; with none, the very first
        // waits. After the gate opens the condition holds at once and later reads run through.
        if (owner->reads_ > owner->free_reads_) {
          owner->changed_.wait(lock, [&] { return owner->open_; });
        }
      }
      return inner->read(buffer, count);
    }
    GatedFileSystem* owner;
    std::unique_ptr<OpenFile> inner;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int free_reads_;
  std::string gated_;
  int reads_ = 0;
};

// Files whose metadata cannot be read, and which all claim to be regular.
class BrokenInfoFileSystem final : public FileSystem {
 public:
  // Copied into each file when it is opened, so a change affects only the files opened after it.
  bool fail_info = true;
  Result<std::unique_ptr<OpenFile>> open(const std::string&) override {
    return std::unique_ptr<OpenFile>(std::make_unique<File>(fail_info));
  }

 private:
  struct File final : OpenFile {
    explicit File(bool failing) : fail(failing) {}
    Result<FileInfo> info() override {
      if (fail) return error("Input/output error");
      return FileInfo{true, 1, 0};
    }
    Result<std::size_t> read(char*, std::size_t) override { return std::size_t{0}; }
    bool fail;
  };
};

// The order of the members matters. They are destroyed from last to first, so the state goes
// before the gate, the events and the dialogs that its jobs may still use. `ctx` refers to three
// of them and so comes after them.
struct EngineCommands : ::testing::Test {
  ScriptedDialogs dialogs;
  RecordingEvents events;
  std::shared_ptr<GatedFileSystem> gate;
  NativeEngineState state;
  CommandContext ctx{state, dialogs, events};
  CommandTable table;
  fs::path dir;

  void SetUp() override {
    register_all_commands(table);
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
    // place with the name it chose.
    char pattern[] = "/tmp/kelvorin-engine-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // A job held at a closed gate cannot come to its end, so the gate opens before the state shuts
    // down. The folder goes last, when the jobs no longer read from it.
    if (gate) gate->open_gate();
    state.shut_down();
    fs::remove_all(dir);
  }

  // Call this before the picks and starts it should affect. The test keeps its own pointer to the
  // gate in order to open it later.
  void use_gate(int free_reads, std::string gated = "") {
    gate = std::make_shared<GatedFileSystem>(free_reads, std::move(gated));
    state.set_file_system(gate);
  }

  // Binary mode keeps the bytes exactly as given. The stream is a temporary, so the file is
  // flushed and closed before its path is returned.
  std::string write(const std::string& name, const std::string& content) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  // Sets the length without writing any data, so a file of 2 GiB takes next to no disk space where
  // the file system supports holes. It reads as zero bytes.
  std::string sparse(const std::string& name, off_t size) {
    fs::path p = dir / name;
    int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    ::close(fd);
    return p.string();
  }

  // Goes through the command table as a caller would, so the table's checks of the arguments are
  // under test as well.
  Result<Json> call(const std::string& name, const Json& args) {
    auto r = table.call(name, args, ctx);
    if (!r.ok()) return r;
    return parsed_result(*r);
  }

  // A refused command is recorded as a failure but does not stop the test. The caller then gets a
  // null value, which is why start() and wait_for() check for an object.
  Json ok(const std::string& name, const Json& args) {
    auto r = call(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? *r : Json();
  }

  // Returns the error text for the caller to compare. If the command unexpectedly succeeds, the
  // answer is printed and the empty result fails that comparison too.
  std::string fails(const std::string& name, const Json& args) {
    auto r = call(name, args);
    EXPECT_FALSE(r.ok()) << name << " answered " << (r.ok() ? r->dump() : "");
    return r.ok() ? "" : r.error();
  }

  // Queues the answer first, since the command asks the dialog during the call. If the table
  // refuses the arguments, the answer stays in the queue for the next pick.
  Result<Json> pick(const std::string& path, const std::string& side = "left") {
    dialogs.answers.push_back(std::optional<std::string>(path));
    return call("native_pick_source", {{"side", side}});
  }

  std::string source(const std::string& path) {
    auto r = pick(path);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? (*r)["sourceId"].get<std::string>() : "";
  }

  std::string start(const std::string& left, const std::string& right, bool ws = false) {
    Json r = ok("native_start_comparison",
                {{"leftSourceId", left}, {"rightSourceId", right}, {"ignoreWhitespace", ws}});
    return r.is_object() ? r["jobId"].get<std::string>() : "";
  }

  Json status(const std::string& job) { return ok("native_get_job_status", {{"jobId", job}}); }

  // Polls until the predicate holds; a generous bound keeps a broken job from
  // hanging the suite.
  template <class Pred>
  Json wait_for(const std::string& job, Pred pred) {
    // At least a minute passes before this gives up, as each of the 60000 rounds sleeps for a
    // millisecond. A status that is no object means the command failed, and is returned at once.
    for (int k = 0; k < 60000; ++k) {
      Json s = status(job);
      if (!s.is_object() || pred(s)) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "job never reached the awaited state";
    return status(job);
  }

  // These three phases are the ends a job can reach; the error and session fields tell them apart
  // further.
  Json wait_final(const std::string& job) {
    return wait_for(job, [](const Json& s) {
      return s["phase"] == "completed" || s["phase"] == "failed" || s["phase"] == "cancelled";
    });
  }

  // Each call writes the same two file names again. That works because it waits for its job to end
  // first: a rewrite during the job would count as an edit after picking. Every call also leaves
  // two more sources in the state.
  std::string completed_session(const std::string& left_text, const std::string& right_text) {
    const std::string job =
        start(source(write("l.txt", left_text)), source(write("r.txt", right_text)));
    Json s = wait_final(job);
    EXPECT_EQ(s["phase"], "completed") << s.dump();
    return s["sessionId"].is_string() ? s["sessionId"].get<std::string>() : "";
  }
};

TEST_F(EngineCommands, PickShowsTheDialogOfItsSideAndDescribesTheFile) {
  const std::string path = write("日本語.txt", "hello\n");
  // Right comes first, so requests[0] must carry the right side's title and requests[1] the
  // left's.
  for (const char* side : {"right", "left"}) {
    auto r = pick(path, side);
    ASSERT_TRUE(r.ok()) << r.error();
  }
  // Any other side is refused by the table before a dialog shows.
  for (const char* side : {"", "x"}) {
    EXPECT_EQ(pick(path, side).error(),
              "コマンド native_pick_source の引数 side は \"left\", \"right\" "
              "のいずれかで指定してください");
  }
  // Four picks were made, but only the two with a valid side reached the dialog.
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(dialogs.requests[0].title, "右の大容量テキストを選択");
  EXPECT_EQ(dialogs.requests[1].title, "左の大容量テキストを選択");
  ASSERT_EQ(dialogs.requests[0].filters.size(), 2u);
  EXPECT_EQ(dialogs.requests[0].filters[0].name, "テキスト・コード");
  EXPECT_FALSE(dialogs.requests[0].filters[0].patterns.empty());
  EXPECT_EQ(dialogs.requests[0].filters[1].name, "すべてのファイル");
  EXPECT_EQ(dialogs.requests[0].filters[1].patterns, std::vector<std::string>{"*"});

  // The two refused picks left their answers queued, so this one takes the first of those. All of
  // them name the same file, so the result is the same.
  Json d = *pick(path);
  std::vector<std::string> keys;
  for (const auto& [key, value] : d.items()) keys.push_back(key);
  // The order is part of the check and is not alphabetical, so the JSON object must keep its keys
  // as they were inserted. No restore token appears, because this state was given no pick memory.
  EXPECT_EQ(keys, (std::vector<std::string>{"sourceId", "filename", "size", "modifiedMs"}));
  const std::string id = d["sourceId"];
  // Seven characters of prefix and the 32 hex digits of a UUID written without dashes. The version
  // digit of a UUID is the thirteenth, hence index 12 after the prefix.
  EXPECT_EQ(id.size(), 7u + 32u);
  EXPECT_EQ(id.substr(0, 7), "source-");
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 7), std::string::npos);
  EXPECT_EQ(id[7 + 12], '4');  // version 4
  EXPECT_EQ(d["filename"], "日本語.txt");
  EXPECT_EQ(d["size"], 6);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Nanoseconds are cut down to whole milliseconds, not rounded: 12 s and 345678901 ns give 12345.
  EXPECT_EQ(d["modifiedMs"], std::int64_t{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1000000);
  // The right, left and last picks each made a source of their own, although they chose the same
  // file.
  EXPECT_EQ(state.lock()->data().sources.size(), 3u);
}

// After a restart a second state reads the same record: the token opens the
// same file again, and a file gone since says which one it was.
TEST_F(EngineCommands, ARestoreTokenReopensThePickedFileAfterARestart) {
  const std::string record = (dir / "picked-files.json").string();
  // The memory has to be in place before the first pick, or the descriptions would carry no token.
  state.set_pick_memory(std::make_shared<PickMemory>(record));
  const std::string kept = write("kept.log", "one\ntwo\n");
  const std::string gone = write("gone.log", "x\n");
  Json first = *pick(kept);
  const std::string token = first["restoreToken"];
  EXPECT_EQ(token.substr(0, 5), "pick-");
  EXPECT_EQ((*pick(kept))["restoreToken"], token);  // the same file keeps its token
  const std::string gone_token = (*pick(gone))["restoreToken"];
  fs::remove(gone);

  NativeEngineState restarted;
  restarted.set_pick_memory(std::make_shared<PickMemory>(record));
  auto again = reopen_picked_source(restarted, token);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ((*again)["filename"], "kept.log");
  EXPECT_EQ((*again)["size"], 8);
  EXPECT_EQ((*again)["path"], kept);
  // The token lasts across restarts, but the source id does not: reopening registers a new source
  // in the new state.
  EXPECT_NE((*again)["sourceId"], first["sourceId"]);
  EXPECT_EQ(restarted.lock()->data().sources.size(), 1u);

  auto missing = reopen_picked_source(restarted, gone_token);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "ファイルが見つからないため復元できませんでした: " + gone);
  // A token the host never gave out names no file at all.
  EXPECT_FALSE(reopen_picked_source(restarted, "pick-made-up").ok());
  // This asks the fixture's first state through the command itself. What is sent is only looked up
  // among the recorded tokens, so a path sent in place of a token is just an unknown one.
  EXPECT_EQ(fails("native_reopen_source", {{"restoreToken", "../../etc/passwd"}}),
            "前回選んだファイルの記録がないため復元できませんでした");
}

TEST(PickMemory, KeepsTheLatestPicksAndSurvivesAnUnreadableRecord) {
  const auto dir = fs::temp_directory_path() / "kelvorin-pick-memory";
  fs::create_directories(dir);
  const std::string record = (dir / "picks.json").string();
  // The record starts out as broken JSON, which must count as an empty memory instead of an error.
  // It also exists already with the default file mode, so the permissions checked below have to be
  // set by the memory itself.
  std::ofstream(record) << "{ not json";
  PickMemory memory(record);
  EXPECT_FALSE(memory.path_of("anything"));
  std::vector<std::string> tokens;
  // The loop runs to the maximum inclusive and so remembers one path too many, which must push out
  // path 0 and nothing newer.
  for (std::size_t k = 0; k <= kMaxRememberedPicks; ++k) {
    tokens.push_back(memory.remember("/files/" + std::to_string(k)));
  }
  // A second object sees only what is on disk, so this also shows that remember() writes the
  // record and does not just keep it in memory.
  PickMemory reread(record);
  EXPECT_FALSE(reread.path_of(tokens.front()));  // the oldest was forgotten
  EXPECT_EQ(reread.path_of(tokens.back()), "/files/" + std::to_string(kMaxRememberedPicks));
  // The record names the user's files: nobody else may read it.
  EXPECT_EQ(fs::status(record).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  fs::remove_all(dir);
}

TEST_F(EngineCommands, CancellingThePickReturnsNullAndStoresNothing) {
  // An answer without a path is a successful result that means cancelled. It differs from the
  // error in the next test, which the command must report.
  dialogs.answers.push_back(std::optional<std::string>());
  Json r = ok("native_pick_source", {{"side", "left"}});
  EXPECT_TRUE(r.is_null());
  EXPECT_TRUE(state.lock()->data().sources.empty());
}

TEST_F(EngineCommands, PickRefusesWhatIsNotAReadableRegularFile) {
  dialogs.answers.push_back(error("ローカルファイルではありません"));
  EXPECT_EQ(fails("native_pick_source", {{"side", "left"}}),
            "選択したファイルのパスを取得できませんでした: ローカルファイルではありません");
  // A folder can be opened for reading, so it is the check of its kind that refuses it, with a
  // message of its own.
  EXPECT_EQ(pick(dir.string()).error(), "通常ファイルを選択してください");
  EXPECT_EQ(pick((dir / "missing.txt").string()).error(),
            "ファイルを開けませんでした: No such file or directory");
  auto broken = std::make_shared<BrokenInfoFileSystem>();
  state.set_file_system(broken);
  EXPECT_EQ(pick("/any/file.txt").error(),
            "ファイル情報を取得できませんでした: Input/output error");
  broken->fail_info = false;
  // The fake file now passes as regular, so the pick gets as far as the name, and the root path
  // has none.
  EXPECT_EQ(pick("/").error(), "ファイル名を取得できませんでした");
  EXPECT_TRUE(state.lock()->data().sources.empty());
}

TEST_F(EngineCommands, TheSixtyFifthSourceIsRefusedUntilOneIsReleased) {
  const std::string path = write("a.txt", "a\n");
  std::string first;
  // One path is enough to fill the table, since each pick takes a slot even for a file that is
  // already open.
  for (int k = 0; k < 64; ++k) {
    std::string id = source(path);
    if (k == 0) first = id;
  }
  EXPECT_EQ(pick(path).error(), "開いているファイルが多すぎます。不要な比較を閉じてください");
  ok("native_release_source", {{"sourceId", first}});
  EXPECT_TRUE(pick(path).ok());
}

TEST_F(EngineCommands, ExactlyTwoGibibytesMayBePickedButNotOneByteMore) {
  // The cast to off_t comes before the shift because 2 << 30 is 2147483648, one more than a 32-bit
  // int can hold.
  EXPECT_TRUE(pick(sparse("exact.bin", off_t{2} << 30)).ok());
  EXPECT_EQ(pick(sparse("over.bin", (off_t{2} << 30) + 1)).error(),
            "ネイティブテキスト比較の1ファイル上限（2 GiB）を超えています");
}

TEST_F(EngineCommands, StartChecksHandlesFirstThenTheCombinedSize) {
  const std::string small = source(write("a.txt", "a\n"));
  // It has the right form but was never handed out, so it is refused as expired and not as
  // malformed.
  const Json missing = "source-00000000000000000000000000000000";
  auto start_args = [](const Json& l, const Json& r) {
    return Json{{"leftSourceId", l}, {"rightSourceId", r}, {"ignoreWhitespace", false}};
  };
  // With both handles unknown, the left one is the one reported.
  EXPECT_EQ(fails("native_start_comparison", start_args(missing, missing)),
            "左ファイルのハンドルは期限切れです。選び直してください");
  EXPECT_EQ(fails("native_start_comparison", start_args(small, missing)),
            "右ファイルのハンドルは期限切れです。選び直してください");
  // That is 1717986918 bytes for each file, below the limit of 2 GiB for one. Together they make
  // 3435973836, above the 3221225472 bytes of 3 GiB, so only the check of the sum can refuse them.
  const off_t big = (off_t{16} << 30) / 10;  // 1.6 GiB each
  const std::string left = source(sparse("l.bin", big));
  const std::string right = source(sparse("r.bin", big));
  EXPECT_EQ(fails("native_start_comparison", start_args(left, right)),
            "左右ファイルの合計がネイティブ比較の安全上限（3 GiB）を超えています");
  // A refused start must leave no job behind, or it would use up one of the slots for running
  // jobs.
  EXPECT_TRUE(state.lock()->data().jobs.empty());
  EXPECT_EQ(fails("native_start_comparison", {{"leftSourceId", small}}),
            "コマンド native_start_comparison の引数 rightSourceId がありません");
}

TEST_F(EngineCommands, AJobReportsItsStepsInOrderAndLeavesASession) {
  const std::string job =
      start(source(write("l.txt", "a\nb\nc\n")), source(write("r.txt", "a\nB\nc\nd\n")));
  Json final = wait_final(job);
  EXPECT_EQ(final["phase"], "completed");
  EXPECT_EQ(final["progress"], 100);
  EXPECT_EQ(final["stage"], "completed");
  EXPECT_TRUE(final["error"].is_null());
  ASSERT_TRUE(final["sessionId"].is_string());
  EXPECT_EQ(final["sessionId"].get<std::string>().substr(0, 8), "session-");

  const std::vector<std::string> stages = {"readingLeft", "readingRight", "comparing",
                                           "indexing",    "finalizing",   "completed"};
  std::vector<Json> seen = events.of(job);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front()["phase"], "running");
  EXPECT_EQ(seen.front()["stage"], "readingLeft");
  EXPECT_GE(seen.front()["progress"], 1);
  // The events are read right after polling saw the end, so the closing event must already have
  // been sent when the status shows the final phase.
  EXPECT_EQ(seen.back(), final);
  // The index only moves forward. A stage may repeat or be passed over, but one that comes back
  // after a later one runs the index off the end and fails.
  std::size_t stage_index = 0;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    const Json& e = seen[k];
    if (e["phase"] == "running") {
      // A running job may not claim 100 or name a session; both belong to the completed status
      // alone.
      EXPECT_TRUE(e["sessionId"].is_null());
      EXPECT_LE(e["progress"], 99);
    }
    while (stage_index < stages.size() && stages[stage_index] != e["stage"]) ++stage_index;
    EXPECT_LT(stage_index, stages.size()) << "stage out of order: " << e.dump();
    if (k > 0) {
      EXPECT_GE(e["progress"], seen[k - 1]["progress"]);
      EXPECT_TRUE(e["progress"] != seen[k - 1]["progress"] || e["stage"] != seen[k - 1]["stage"])
          << "an event that changes nothing: " << e.dump();
    }
  }
  Json summary = ok("native_get_comparison_summary", {{"sessionId", final["sessionId"]}});
  // Line b became B and counts as one modified line, d was added, and a and c are unchanged, which
  // makes four.
  EXPECT_EQ(summary["stats"].dump(),
            R"({"added":1,"removed":0,"modified":1,"unchanged":2,"total":4})");
}

TEST_F(EngineCommands, AThirdJobIsRefusedWhileTwoRunAndAcceptedOnceOneEnded) {
  // With no free reads both jobs stop at their first read, so both are sure to be running when the
  // third is asked for.
  use_gate(0);
  const std::string a = source(write("a.txt", "a\n"));
  const std::string b = source(write("b.txt", "b\n"));
  const std::string first = start(a, b);
  const std::string second = start(a, b);
  EXPECT_EQ(fails("native_start_comparison",
                  {{"leftSourceId", a}, {"rightSourceId", b}, {"ignoreWhitespace", true}}),
            "同時に実行できるネイティブ比較は2件までです");
  gate->open_gate();
  EXPECT_EQ(wait_final(first)["phase"], "completed");
  EXPECT_EQ(wait_final(second)["phase"], "completed");
  EXPECT_FALSE(start(a, b).empty());
}

TEST_F(EngineCommands, AFileEditedAfterPickingFailsTheJob) {
  const std::string path = write("notes.txt", "before\n");
  const std::string left = source(path);
  const std::string right = source(write("other.txt", "other\n"));
  // The text goes from 7 to 14 bytes, so the size gives the edit away even if the modification
  // time is too coarse to differ.
  std::ofstream(path, std::ios::binary | std::ios::app) << "edited\n";
  Json final = wait_final(start(left, right));
  EXPECT_EQ(final["phase"], "failed");
  EXPECT_EQ(final["error"], "notes.txt は選択後に変更されました。選び直してください");
  EXPECT_EQ(final["stage"], "readingLeft");
  EXPECT_EQ(final["progress"], 1);
  EXPECT_TRUE(final["sessionId"].is_null());
}

TEST_F(EngineCommands, ReadingFailuresEndTheJobWithTheFilesName) {
  const std::string text = source(write("text.txt", "text\n"));
  struct Case {
    std::string name, content, message, stage;
  };
  // The left file is a good text, so each failure belongs to the right file and its stage. The
  // explicit length keeps the zero bytes in the PNG, and the second file has exactly one line more
  // than allowed.
  const Case cases[] = {
      {"image.png", std::string("\x89PNG\0\0", 6),
       "image.png はバイナリファイルのためテキスト比較できません", "readingRight"},
      {"many.txt", std::string(20000001, '\n'),
       "many.txt は行数の安全上限（20000000行）を超えています", "readingRight"},
  };
  for (const auto& c : cases) {
    Json final = wait_final(start(text, source(write(c.name, c.content))));
    EXPECT_EQ(final["phase"], "failed");
    EXPECT_EQ(final["error"], c.message);
    EXPECT_EQ(final["stage"], c.stage);
  }
  // UTF-16 text holds NUL bytes and is still text.
  Json utf16 = wait_final(
      start(text, source(write("wide.txt", std::string("\xFF\xFEt\0e\0x\0t\0\n\0", 12)))));
  // The 12 bytes are the byte-order mark and five characters of two bytes each. They decode to the
  // same line as the UTF-8 file on the left, hence one unchanged line.
  EXPECT_EQ(utf16["phase"], "completed");
  Json summary = ok("native_get_comparison_summary", {{"sessionId", utf16["sessionId"]}});
  EXPECT_EQ(summary["stats"]["unchanged"], 1);
}

TEST_F(EngineCommands, ReleasingARunningJobCancelsItAndForgetsIt) {
  use_gate(0);
  const std::string a = source(write("a.txt", "a\n"));
  const std::string job = start(a, a);
  wait_for(job, [](const Json& s) { return s["phase"] == "running"; });
  ok("native_release_job", {{"jobId", job}});
  // The job is gone at once, although its work still waits at the gate.
  EXPECT_EQ(fails("native_get_job_status", {{"jobId", job}}), "比較ジョブが見つかりません");
  gate->open_gate();
  state.shut_down();
  // After the shutdown no work is left that could add a session, so zero means that the cancelled
  // job stored none.
  EXPECT_EQ(state.lock()->data().sessions.size(), 0u);
}

TEST_F(EngineCommands, AbandoningAJobAnswersOnlyAfterItsWorkStopped) {
  use_gate(0);
  const std::string a = source(write("a.txt", "a\n"));
  const std::string job = start(a, a);
  wait_for(job, [](const Json& s) { return s["phase"] == "running"; });
  // The command must run on another thread: it answers only when the work has stopped, the work
  // waits at the gate, and this thread is the one that opens it.
  auto abandoned = std::async(std::launch::async, [&] {
    auto r = call("native_abandon_job", {{"jobId", job}});
    // The work has stopped: its last status was already sent. It ends as
    // cancelled, or as completed when the gate opened before the abandon
    // reached it; either way nothing of it is still running.
    std::vector<Json> seen = events.of(job);
    const bool final = !seen.empty() &&
                       (seen.back()["phase"] == "cancelled" || seen.back()["phase"] == "completed");
    return std::make_pair(r.ok() && r->is_null(), final);
  });
  gate->open_gate();
  auto [answered_null, stopped_first] = abandoned.get();
  EXPECT_TRUE(answered_null);
  EXPECT_TRUE(stopped_first);
  EXPECT_EQ(fails("native_get_job_status", {{"jobId", job}}), "比較ジョブが見つかりません");
  // Abandoning a job that is already gone answers null as well, so a caller may repeat the
  // command.
  EXPECT_TRUE(ok("native_abandon_job", {{"jobId", job}}).is_null());
}

TEST_F(EngineCommands, CancellingAJobOfTwoGibibytesStopsItWhileReading) {
  // Only the big file is held, so reads of the small one neither wait nor count.
  use_gate(3, "big.bin");
  const std::string big = source(sparse("big.bin", off_t{2} << 30));
  const std::string job = start(big, source(write("small.txt", "small\n")));
  ASSERT_FALSE(job.empty());
  // The fourth chunk waits at the gate; cancel while the job is at it.
  wait_for(job, [&](const Json&) { return gate->reads() >= 4; });
  ok("native_cancel_job", {{"jobId", job}});
  gate->open_gate();
  Json final = wait_final(job);
  EXPECT_EQ(final["phase"], "cancelled");
  EXPECT_EQ(final["stage"], "cancelled");
  EXPECT_TRUE(final["sessionId"].is_null());
  EXPECT_TRUE(final["error"].is_null());
  // The fourth read was already under way when the cancel came. One more may start before the job
  // notices, but it must not read on through the file.
  EXPECT_LE(gate->reads(), 5);
  EXPECT_EQ(fails("native_cancel_job", {{"jobId", "job-x"}}), "比較ジョブが見つかりません");
}

TEST_F(EngineCommands, SessionsArePagedSearchedAndExpire) {
  const std::string session = completed_session("x\na\nb\nc\ny\n", "x\nz\ny\n");
  // The extra arguments replace the defaults, so a test can pass another `start` or add a `limit`.
  auto page = [&](const Json& extra) {
    Json args = {{"sessionId", session}, {"layout", "split"}, {"start", 0}};
    args.update(extra);
    return ok("native_get_diff_page", args);
  };
  // A limit of 0 is raised to one row, while a start beyond the end gives an empty page and no
  // error.
  EXPECT_EQ(page({{"limit", 0}})["rows"].size(), 1u);
  Json beyond = page({{"start", 50}});
  EXPECT_TRUE(beyond["rows"].empty());
  EXPECT_EQ(beyond["hasMore"], false);
  auto find = [&](const char* layout, Json from, const char* direction) {
    // Without fromIndex the search takes in the whole list, from the top for "next" and from the
    // bottom for "previous".
    Json args = {{"sessionId", session}, {"layout", layout}, {"direction", direction}};
    if (!from.is_null()) args["fromIndex"] = from;
    return ok("native_find_change", args);
  };
  EXPECT_EQ(find("split", nullptr, "next"), 1);
  EXPECT_EQ(find("split", 1, "previous"), nullptr);
  // Line a became z, and b and c were removed. In the split layout a and z share row 1, so b is
  // row 2. In the unified layout they take rows 1 and 2, so the next change is b in row 3 and the
  // last is c in row 4.
  EXPECT_EQ(find("split", 1, "next"), 2);
  EXPECT_EQ(find("unified", 1, "next"), 3);
  EXPECT_EQ(find("unified", nullptr, "previous"), 4);
  EXPECT_EQ(fails("native_find_change",
                  {{"sessionId", session}, {"layout", "split"}, {"direction", "up"}}),
            "コマンド native_find_change の引数 direction は \"previous\", \"next\" "
            "のいずれかで指定してください");

  ok("native_release_session", {{"sessionId", session}});
  const std::string expired = "比較セッションは期限切れです。もう一度比較してください";
  EXPECT_EQ(fails("native_get_comparison_summary", {{"sessionId", session}}), expired);
  EXPECT_EQ(
      fails("native_get_diff_page", {{"sessionId", session}, {"layout", "unified"}, {"start", 0}}),
      expired);
  EXPECT_EQ(fails("native_find_change",
                  {{"sessionId", session}, {"layout", "split"}, {"direction", "next"}}),
            expired);
}

TEST_F(EngineCommands, TheNinthSessionPushesOutTheOldest) {
  std::vector<std::string> sessions;
  // Each comparison ends before the next begins, so the age of the sessions is certain and
  // sessions[0] is the oldest.
  for (int k = 0; k < 9; ++k) sessions.push_back(completed_session("a\n", "b\n"));
  EXPECT_FALSE(call("native_get_comparison_summary", {{"sessionId", sessions[0]}}).ok());
  for (int k = 1; k < 9; ++k) {
    EXPECT_TRUE(call("native_get_comparison_summary", {{"sessionId", sessions[k]}}).ok()) << k;
  }
}

TEST_F(EngineCommands, AnUnusableLockFailsEveryCommandWithOneMessage) {
  state.mark_unusable();
  const std::string message = "ネイティブ比較エンジンの状態を取得できませんでした";
  // The id is unknown as well, but the state of the engine is checked first, so the usual message
  // about a job that is not found must not appear.
  EXPECT_EQ(fails("native_get_job_status", {{"jobId", "job-x"}}), message);
  EXPECT_EQ(fails("native_start_comparison",
                  {{"leftSourceId", "a"}, {"rightSourceId", "b"}, {"ignoreWhitespace", false}}),
            message);
  EXPECT_EQ(fails("native_get_diff_page", {{"sessionId", "s"}, {"layout", "split"}, {"start", 0}}),
            message);
  EXPECT_EQ(pick(write("a.txt", "a\n")).error(), message);
}

}  // namespace
}  // namespace kelvorin::engine
