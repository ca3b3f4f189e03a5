// The display settings file: each accepted value, the default for an empty or
// missing file, and lines that are not understood kept to be said rather than
// taken silently for the default.

#include "display_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::host {
namespace {

TEST(DisplaySettings, ReadsEachCompositingValueAndDefaultsToPaintingDirectly) {
  struct Case {
    const char* text;
    Compositing expected;
  };
  const Case cases[] = {
      {"", Compositing::Never},
      {"# nothing set\n\n", Compositing::Never},
      {"compositing=never\n", Compositing::Never},
      {"compositing = on-demand\r\n", Compositing::OnDemand},
      {"  compositing=always  # for a desktop GPU", Compositing::Always},
      {"compositing=always\ncompositing=never\n", Compositing::Never},
  };
  for (const auto& c : cases) {
    const auto read = parse_display_settings(c.text);
    EXPECT_EQ(read.compositing, c.expected) << c.text;
    EXPECT_TRUE(read.problems.empty()) << c.text;
  }
}

TEST(DisplaySettings, KeepsLinesItDoesNotUnderstandAndTheValidOnesStillCount) {
  const auto read =
      parse_display_settings("compositing=sometimes\ncompositing=always\ncolour=blue\nnever\n");
  EXPECT_EQ(read.compositing, Compositing::Always);
  EXPECT_EQ(read.problems,
            (std::vector<std::string>{"compositing=sometimes", "colour=blue", "never"}));
}

}  // namespace
}  // namespace kelvorin::host
