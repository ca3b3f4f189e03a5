// Watching a chosen file on the main loop: a change on disk, however it is
// written, reaches the page as one event naming the file's identifier.

#include "file_watch.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "chosen_files.hpp"

namespace kelvorin::host {
namespace {

namespace fs = std::filesystem;
using engine::Json;

class Recorded final : public engine::EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(event), payload);
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return events.size();
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, Json>> events;
};

// Runs the main loop until `done` holds; a minute without it fails the test
// (a monitor that never reports), it is no expected duration.
template <class F>
bool spin_until(F done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

class FileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kv-watch-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    file = dir / "watched.txt";
    std::ofstream(file) << "first\n";
    id = *engine::register_chosen_file(state, file.string());
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir, file;
  std::string id;
  engine::NativeEngineState state;
  Recorded events;
  FileWatch watch{state, events};
};

TEST_F(FileWatchTest, AWriteInPlaceAndARenameOverBothReachThePage) {
  ASSERT_TRUE(watch.watch(id));
  ASSERT_TRUE(spin_until([&] { return watch.watched() == 1; }));

  std::ofstream(file, std::ios::app) << "appended\n";
  ASSERT_TRUE(spin_until([&] { return events.count() >= 1; }));
  {
    std::lock_guard lock(events.mutex);
    EXPECT_EQ(events.events[0].first, "kelvorin://file-changed");
    EXPECT_EQ(events.events[0].second, (Json{{"fileId", id}}));
  }

  const std::size_t before = events.count();
  const fs::path beside = dir / "watched.txt.new";
  std::ofstream(beside) << "replaced\n";
  fs::rename(beside, file);
  ASSERT_TRUE(spin_until([&] { return events.count() > before; }));
}

TEST_F(FileWatchTest, AnUnwatchedFileSaysNothingAndAnUnknownOneIsRefused) {
  EXPECT_FALSE(watch.watch("file-00000000000000000000000000000000"));
  ASSERT_TRUE(watch.watch(id));
  ASSERT_TRUE(spin_until([&] { return watch.watched() == 1; }));
  watch.unwatch(id);
  ASSERT_TRUE(spin_until([&] { return watch.watched() == 0; }));
  EXPECT_EQ(events.count(), 0u);
}

// A watch ended while it still watches leaves nothing behind: a change seen
// afterwards reaches only the watch that still exists.
TEST_F(FileWatchTest, AWatchEndedWhileWatchingReportsNoLaterChange) {
  Recorded ended_events;
  auto ended = std::make_unique<FileWatch>(state, ended_events);
  ASSERT_TRUE(ended->watch(id));
  ASSERT_TRUE(spin_until([&] { return ended->watched() == 1; }));
  ended.reset();

  ASSERT_TRUE(watch.watch(id));
  ASSERT_TRUE(spin_until([&] { return watch.watched() == 1; }));
  std::ofstream(file, std::ios::app) << "appended\n";
  ASSERT_TRUE(spin_until([&] { return events.count() >= 1; }));
  // The one reading of the file's changes queues them for every monitor at
  // once: what is still queued for the ended one is delivered here.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(ended_events.count(), 0u);
}

}  // namespace
}  // namespace kelvorin::host
