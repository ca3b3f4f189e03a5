/*
 * Turns the launch arguments into one checked request, and writes such a request back as
 * arguments. parse_command_line first sorts the arguments into options and `given`, then picks the
 * action in a fixed order: share link, merge, and last the number of paths. Paths are made
 * absolute and looked up on disk as part of this, so the result depends on the file system at that
 * moment. The first problem met ends the parse with its message.
 */
#include "command_line.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "app_identity.hpp"

namespace kelvorin::host {
namespace {

constexpr const char* kLabelLeft = "--label-left";
constexpr const char* kLabelRight = "--label-right";
constexpr const char* kOutput = "--output";

// Joins only, without tidying: `../b` in `/home/u` becomes `/home/u/../b`. A cwd of `/` is handled
// apart so that the result does not begin with two slashes.
std::string absolute(const std::string& path, const std::string& cwd) {
  if (!path.empty() && path.front() == '/') return path;
  if (cwd.empty() || cwd == "/") return "/" + path;
  return cwd + "/" + path;
}

// git hands /dev/null for the side of a file that does not exist there.
bool is_null_device(const std::string& path) { return path == "/dev/null"; }

engine::Result<PathKind> kind_of(const std::string& shown, const std::string& path) {
  // The null device is neither a regular file nor a folder and would be refused below, so it is
  // accepted before stat and counts as a file.
  if (is_null_device(path)) return PathKind::kFile;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that a parent in the path is a plain file, which to the user is the same as
    // not found.
    if (errno == ENOENT || errno == ENOTDIR) {
      return engine::error("ファイルまたはフォルダが見つかりません: " + shown);
    }
    return engine::error("ファイルを開けません: " + shown + " (" + std::strerror(errno) + ")");
  }
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  return engine::error("通常のファイルでもフォルダでもないため比較できません: " + shown);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The desktop hands files as file:// addresses (its %U), a terminal as paths.
// Only addresses of this machine are files here; the bytes of the path are
// percent-escaped, so a name that is not UTF-8 arrives whole.
engine::Result<std::string> path_of_argument(const std::string& given) {
  constexpr std::string_view kFile = "file://";
  if (given.rfind(kFile, 0) != 0) return given;
  std::string rest = given.substr(kFile.size());
  const auto slash = rest.find('/');
  const std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
  if (slash == std::string::npos || (!host.empty() && host != "localhost")) {
    return engine::error("このコンピュータのファイルではありません: " + given);
  }
  std::string path;
  for (std::size_t i = slash; i < rest.size(); ++i) {
    // A bare `#` or `?` ends the path part of an address; a file name that contains one has it
    // escaped, as `%23` or `%3F`.
    if (rest[i] == '#' || rest[i] == '?') break;
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // The bounds test covers both digits, so the second can be read once the first is valid. `%E3`
    // gives 14 and 3, and 14 * 16 + 3 = 227 is added as one byte. `%4` at the end of the text
    // leaves both at -1 and is refused.
    const int hi = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_value(rest[i + 2]) : -1;
    if (lo < 0) return engine::error("ファイルのアドレスを読み取れません: " + given);
    const char byte = static_cast<char>(hi * 16 + lo);
    // A NUL would end the path early wherever it is passed on as a C string, as stat does here,
    // and another file would be looked up.
    if (byte == '\0') return engine::error("ファイルのアドレスを読み取れません: " + given);
    path += byte;
    i += 2;
  }
  return path;
}

bool is_share_link(const std::string& given) {
  return given.rfind(std::string(kScheme) + ":", 0) == 0;
}

// Only the form is checked here; what the link carries is decoded and checked by the page.
engine::Status check_share_link(const std::string& link) {
  const std::string origin = std::string(kOrigin) + "/";
  if (link.rfind(origin, 0) != 0 || link.find("#d=") == std::string::npos) {
    // The length has not been checked yet, so the message quotes only the first 80 bytes.
    return engine::error("kelvorin の共有リンクではありません: " + link.substr(0, 80));
  }
  if (link.size() > kMaxLinkLength) {
    return engine::error("共有リンクが長すぎます（" + std::to_string(kMaxLinkLength / 1024) +
                         " KiB まで）");
  }
  // Unsigned, so that bytes from 0x80 up compare as large values and are refused along with
  // spaces, control characters and DEL.
  for (unsigned char c : link) {
    if (c <= 0x20 || c >= 0x7f) return engine::error("共有リンクに使えない文字が含まれています");
  }
  return engine::ok_status();
}

// "--name=value" or "--name value".
bool take_value(const std::vector<std::string>& args, std::size_t& i, const char* name,
                std::optional<std::string>& out, std::string& problem) {
  // True means the argument belongs to `name`, even when its value is missing; the caller tells
  // that case by `problem`. The two-word form moves `i` onto the value, so the main loop does not
  // read it again. The value is taken whatever it looks like: `--label-left --wait` makes `--wait`
  // the label. `--output=` gives an empty value that still counts as set.
  const std::string& a = args[i];
  const std::string prefix = std::string(name) + "=";
  if (a.rfind(prefix, 0) == 0) {
    out = a.substr(prefix.size());
    return true;
  }
  if (a != name) return false;
  if (i + 1 >= args.size()) {
    problem = std::string(name) + " のあとに値を指定してください";
    return true;
  }
  out = args[++i];
  return true;
}

}  // namespace

engine::Result<LaunchOptions> parse_command_line(const std::vector<std::string>& args,
                                                 const std::string& cwd) {
  LaunchOptions o;
  bool merge = false;
  bool only_paths = false;
  std::optional<std::string> output;
  std::vector<std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument and a lone `-` are taken as paths, and after `--` so is everything else.
    // Share links are still recognised there, because they are tested inside this branch.
    if (only_paths || a.empty() || a.front() != '-' || a == "-") {
      if (is_share_link(a)) {
        given.push_back(a);
        continue;
      }
      auto path = path_of_argument(a);
      if (!path) return engine::error(path.error());
      given.push_back(*path);
      continue;
    }
    std::string problem;
    if (a == "--") {
      only_paths = true;
    } else if (a == "--help" || a == "-h") {
      // Returns at once, so arguments further right are not looked at: `--help --bogus` shows the
      // help, while `--bogus --help` is refused.
      o.action = LaunchAction::kShowHelp;
      return o;
    } else if (a == "--version") {
      o.action = LaunchAction::kShowVersion;
      return o;
    } else if (a == "--automation") {
      o.automation = true;
    } else if (a == "--wait") {
      o.wait = true;
    } else if (a == "--merge") {
      merge = true;
    } else if (take_value(args, i, kLabelLeft, o.label_left, problem) ||
               take_value(args, i, kLabelRight, o.label_right, problem) ||
               take_value(args, i, kOutput, output, problem)) {
      if (!problem.empty()) return engine::error(problem);
    } else {
      return engine::error("不明なオプションです: " + a +
                           "（kelvorin --help で使い方を表示します）");
    }
  }
  for (const auto* label : {&o.label_left, &o.label_right}) {
    if (*label && (*label)->size() > 4096) {
      return engine::error("表示名が長すぎます（4096 文字まで）");
    }
  }

  const bool any_link = std::any_of(given.begin(), given.end(),
                                    [](const std::string& g) { return is_share_link(g); });
  if (any_link) {
    // --automation is missing from this list on purpose of the rule: it may accompany a link, and
    // forwarded_arguments writes it in front of one.
    if (given.size() != 1 || merge || output || o.wait || o.label_left || o.label_right) {
      return engine::error("共有リンクはそれだけを指定してください（kelvorin LINK）");
    }
    if (auto checked = check_share_link(given[0]); !checked) return engine::error(checked.error());
    o.link = given[0];
    o.action = LaunchAction::kOpenLink;
    return o;
  }

  if (merge) {
    if (given.size() != 3) {
      return engine::error("--merge には LOCAL BASE REMOTE の3つのファイルを指定してください（" +
                           std::to_string(given.size()) + " 個指定されています）");
    }
    if (!output || output->empty()) {
      return engine::error("--merge には --output で結果の保存先を指定してください");
    }
    // The order of `given` is kept, so paths ends up as LOCAL, BASE, REMOTE. /dev/null passes as a
    // file, which allows a merge without a real BASE.
    for (const auto& g : given) {
      auto k = kind_of(g, absolute(g, cwd));
      if (!k) return engine::error(k.error());
      if (*k != PathKind::kFile)
        return engine::error("--merge にはファイルを指定してください: " + g);
      o.paths.push_back(absolute(g, cwd));
    }
    o.output = absolute(*output, cwd);
    const auto slash = o.output.find_last_of('/');
    // `/a/out.txt` gives `/a`. For `/out.txt` the slash is at 0 and the part before it is empty,
    // so the root is named outright. A slash is always found, because absolute() puts one in
    // front.
    const std::string folder = slash == 0 ? "/" : o.output.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return engine::error("保存先のフォルダが見つかりません: " + *output);
    }
    // A stat that fails is accepted, since the result file need not exist yet; one that does exist
    // must be a regular file.
    if (::stat(o.output.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return engine::error("保存先が通常のファイルではありません: " + *output);
    }
    o.action = LaunchAction::kMerge;
    return o;
  }
  if (output) return engine::error("--output は --merge と一緒に指定してください");
  if (given.size() > 2) {
    return engine::error("引数が多すぎます。比較するファイルかフォルダを2つ指定してください（" +
                         std::to_string(given.size()) + " 個指定されています）");
  }
  if (given.size() == 1) {
    // One file (from the desktop, or a terminal): the intake shows it on the
    // left and waits for the other side.
    auto k = kind_of(given[0], absolute(given[0], cwd));
    if (!k) return engine::error(k.error());
    // A single folder has no intake to wait in, and a right label has no right side to name. A
    // left label and --wait are allowed.
    if (*k != PathKind::kFile || o.label_right) {
      return engine::error("比較するもう一方のファイルかフォルダを指定してください: " + given[0]);
    }
    o.paths.push_back(absolute(given[0], cwd));
    o.action = LaunchAction::kOpenOne;
    return o;
  }
  if (given.empty()) {
    // These options need something to compare. --automation alone is fine and leaves the action at
    // its default, kWindow.
    if (o.wait || o.label_left || o.label_right) {
      return engine::error(
          "--wait と --label-left/--label-right は比較するファイルと一緒に指定してください");
    }
    return o;
  }
  PathKind kinds[2];
  for (int side = 0; side < 2; ++side) {
    auto k = kind_of(given[side], absolute(given[side], cwd));
    if (!k) return engine::error(k.error());
    kinds[side] = *k;
    o.paths.push_back(absolute(given[side], cwd));
  }
  // /dev/null counts as a file here, so it can stand against a file but not against a folder.
  if (kinds[0] != kinds[1]) {
    return engine::error(
        "ファイルとフォルダは比較できません。ファイル同士かフォルダ同士を指定してください");
  }
  o.kind = kinds[0];
  o.action = LaunchAction::kCompare;
  return o;
}

// Writes the options in a form parse_command_line reads back to the same action. The paths are
// already absolute, so the receiver may run in another cwd.
std::vector<std::string> forwarded_arguments(const LaunchOptions& o) {
  std::vector<std::string> out;
  if (o.automation) out.push_back("--automation");
  if (o.wait) out.push_back("--wait");
  // The `=` form keeps name and value in one argument, and a label that was set but empty comes
  // back as set.
  if (o.label_left) out.push_back(std::string(kLabelLeft) + "=" + *o.label_left);
  if (o.label_right) out.push_back(std::string(kLabelRight) + "=" + *o.label_right);
  if (o.action == LaunchAction::kMerge) {
    out.push_back("--merge");
    out.push_back(std::string(kOutput) + "=" + o.output);
  }
  if (o.action == LaunchAction::kOpenLink) {
    out.push_back(o.link);
    return out;
  }
  if (!o.paths.empty()) out.push_back("--");
  for (const auto& p : o.paths) out.push_back(p);
  return out;
}

std::string version_text() { return std::string(kProductName) + " " + kVersion + "\n"; }

}  // namespace kelvorin::host
