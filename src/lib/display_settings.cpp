/*
 * Reads the display settings line by line, cutting comments and blanks before matching key and
 * value. A later valid line replaces an earlier one, and a line that matches nothing is kept in
 * `problems` while parsing goes on.
 */
#include "display_settings.hpp"

namespace kelvorin::host {
namespace {

std::string_view trim(std::string_view s) {
  // The carriage return counts as blank so that files with CRLF line ends parse the same.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

DisplaySettings parse_display_settings(std::string_view text) {
  DisplaySettings out;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = trim(line);
    if (line.empty()) continue;
    const auto eq = line.find('=');
    const std::string_view key = trim(line.substr(0, eq));
    // Without `=` the whole line is the key and the value stays empty, so a bare `compositing` is
    // reported as a problem.
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : trim(line.substr(eq + 1));
    if (key == "compositing" && value == "never") {
      out.compositing = Compositing::Never;
    } else if (key == "compositing" && value == "on-demand") {
      out.compositing = Compositing::OnDemand;
    } else if (key == "compositing" && value == "always") {
      out.compositing = Compositing::Always;
    } else {
      out.problems.emplace_back(line);
    }
  }
  return out;
}

}  // namespace kelvorin::host
