#pragma once
// What the program was asked to do on its command line, checked before any
// window exists: a bad path or a stray argument ends the launch with a
// message and exit status 2, and a second launch only ever forwards a
// request that passed these checks.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"

namespace kelvorin::host {

enum class LaunchAction {
  kWindow,       // no files: the window as it is
  kShowHelp,     // --help
  kShowVersion,  // --version
  kCompare,      // two files or two folders
  kOpenOne,      // one file: the intake with it on the left, waiting for the other
  kOpenLink,     // a share link (kelvorin://localhost/…#d=…)
  kMerge,        // --merge LOCAL BASE REMOTE --output MERGED
};

enum class PathKind { kFile, kFolder };

struct LaunchOptions {
  LaunchAction action = LaunchAction::kWindow;
  bool automation = false;
  bool wait = false;
  std::optional<std::string> label_left;
  std::optional<std::string> label_right;
  PathKind kind = PathKind::kFile;
  // Absolute: compare holds LEFT RIGHT, merge LOCAL BASE REMOTE.
  std::vector<std::string> paths;
  std::string output;  // merge only, absolute
  std::string link;    // open-link only, checked for its form, decoded by the page
};

// A share link is at most this long (the page's own cap on its value, and the prefix).
inline constexpr std::size_t kMaxLinkLength = 64 * 1024;

// The exit status of a launch the command line refused.
inline constexpr int kUsageExitStatus = 2;

// `args` excludes the program name; relative paths are taken from `cwd`.
engine::Result<LaunchOptions> parse_command_line(const std::vector<std::string>& args,
                                                 const std::string& cwd);

// The same request as arguments, with absolute paths, for the running window.
std::vector<std::string> forwarded_arguments(const LaunchOptions& options);

std::string version_text();

}  // namespace kelvorin::host
