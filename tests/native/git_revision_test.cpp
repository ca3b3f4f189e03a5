/*
 * Runs validate_revision over a table of revision strings and compares each status with the
 * expected message. The table pins the length boundary at 255 letters accepted and 256 refused. It
 * also pins the order of the checks: a dash followed by 300 letters gets the length message, not
 * the one for a leading dash.
 */
#include "git_revision.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::engine {
namespace {

TEST(GitRevision, RevisionsAreAcceptedOrRefusedWithTheirMessage) {
  struct Case {
    std::string revision;
    std::string message;  // empty: accepted
  };
  // Refusals for bad characters repeat the revision after this prefix. Control characters come
  // back unchanged, but the invalid byte FF comes back as U+FFFD (EF BF BD).
  const std::string bad = "リビジョンに使えない文字が含まれています: ";
  const Case cases[] = {
      {"main", ""},
      {"HEAD~2", ""},
      {"v1.0^{commit}", ""},
      {"0123456789abcdef0123456789abcdef01234567", ""},
      {"機能/日本語", ""},
      {"a-b", ""},
      {std::string(255, 'a'), ""},
      {"", "リビジョンが空です"},
      {std::string(256, 'a'), "リビジョン名が長すぎます"},
      {"-" + std::string(300, 'a'), "リビジョン名が長すぎます"},
      {"-p", "リビジョンとして扱えません: -p"},
      {"--output=/tmp/x", "リビジョンとして扱えません: --output=/tmp/x"},
      {"-", "リビジョンとして扱えません: -"},
      {"a b", bad + "a b"},
      {"a\tb", bad + "a\tb"},
      {"main\n", bad + "main\n"},
      {"a\xE3\x80\x80"
       "b",
       bad + "a\xE3\x80\x80"
             "b"},  // U+3000
      {"a\xC2\xA0"
       "b",
       bad + "a\xC2\xA0"
             "b"},                               // U+00A0
      {"a\xE2\x80\xA9", bad + "a\xE2\x80\xA9"},  // U+2029
      {"a\x01", bad + "a\x01"},
      {"a\x7F", bad + "a\x7F"},
      {"a\xC2\x80", bad + "a\xC2\x80"},  // U+0080
      {"a\xC2\x9F", bad + "a\xC2\x9F"},  // U+009F
      {std::string("a\0b", 3), bad + std::string("a\0b", 3)},
      {"a\xFF", bad + "a\xEF\xBF\xBD"},  // not UTF-8 at all
  };
  for (const auto& c : cases) {
    Status status = validate_revision(c.revision);
    if (c.message.empty()) {
      EXPECT_TRUE(status.ok()) << c.revision << ": " << status.error();
    } else {
      // ASSERT ends the test here, so error() is not compared for a revision that was wrongly
      // accepted.
      ASSERT_FALSE(status.ok()) << c.revision;
      EXPECT_EQ(status.error(), c.message);
    }
  }
}

}  // namespace
}  // namespace kelvorin::engine
