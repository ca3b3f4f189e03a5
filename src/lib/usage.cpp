/*
 * Renders one set of Japanese and English tables in two ways: as plain-text help, always in
 * Japanese, and as a roff manual page in either language. Both renderers walk the same tables of
 * launch forms, options and exit statuses in their stored order, and `pick` chooses the language
 * of each text. The help pads its left column by terminal width, while the manual passes table
 * texts through `roff` and wraps them in font markup. The tables are constant once built, so the
 * renderers share no changing state and can be called in any order.
 */
#include "usage.hpp"

#include <cstdint>

namespace kelvorin::host {
namespace {

// Where the help's second column starts, in terminal columns.
constexpr std::size_t kHelpColumn = 33;

const UsageText kSummary{"テキスト・ファイル・フォルダ・文書の違いを比較するワークベンチ",
                         "workbench that compares texts, files, folders and documents"};

const UsageText kDescription{
    "kelvorin は二つのテキストやファイル、巨大なテキストファイル、フォルダ、表計算、文書、画像、"
    "音声や動画、git "
    "リポジトリの変更を比較し、違いを並べて表示するデスクトップアプリケーションです。"
    "3つの版のマージもできます。処理はすべてお使いのコンピュータの中で行われます。",
    "kelvorin is a desktop application that compares two texts or files, very large text files, "
    "folders, spreadsheets, documents, images, audio and video files, or the changes of a git "
    "repository, and shows their differences side by side. It also merges three versions of a "
    "text. Everything happens on the user's machine."};

const UsageText kSecondLaunch{
    "すでにウィンドウが開いているときは、そのウィンドウに新しいタブとして開きます。",
    "When a window is already open, the comparison opens as a new tab of that window."};

// Any language but Japanese gives the English text. Both pointers must be non-null, because a
// `std::string` is built from one of them; a missing text is written as "" in the tables.
std::string pick(const UsageText& text, UsageLanguage language) {
  return language == UsageLanguage::kJapanese ? text.ja : text.en;
}

// Terminal columns of UTF-8 text: East Asian wide characters take two.
std::size_t display_width(const std::string& text) {
  // Decodes one character per round. For 左 (E5 B7 A6) the lead gives 5, the next byte 0x177 and
  // the last 0x5DE6, which lies in 0x2E80..0xA4CF and so adds 2.
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A byte below 0xC0, be it ASCII or a stray continuation byte, keeps these defaults and counts
    // as one narrow character, so the loop always moves on.
    std::uint32_t cp = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      cp = lead & 0x07;
      length = 4;
    } else if (lead >= 0xE0) {
      cp = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xC0) {
      cp = lead & 0x1F;
      length = 2;
    }
    // The second bound stops a sequence cut off at the end of the text from reading past it.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    width += wide ? 2 : 1;
  }
  return width;
}

// Pads by columns rather than bytes, or Japanese rows would not line up. "kelvorin 左 右" is 14
// columns wide, 16 with the indent, so 17 spaces follow.
void help_row(std::string& out, const std::string& left, const std::string& right) {
  out += "  " + left;
  const std::size_t used = 2 + display_width(left);
  if (used < kHelpColumn) {
    out += std::string(kHelpColumn - used, ' ');
  } else {
    // A left part that reaches the second column puts its meaning on the next line. The merge form
    // takes 52 columns and wraps; one that uses exactly 33 wraps too, so at least one space always
    // parts the columns.
    out += "\n" + std::string(kHelpColumn, ' ');
  }
  out += right + "\n";
}

// Gives "--label-left 名前" for an option with a value and just "--wait" for one whose value name is
// empty.
std::string option_with_value(const UsageOption& option, UsageLanguage language) {
  const std::string value = pick(option.value_name, language);
  return value.empty() ? option.name : std::string(option.name) + " " + value;
}

// Text as roff reads it: a backslash is printed, a minus is a minus (not a
// hyphen, so a copied option still works) and a line never starts a request.
std::string roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // A leading dot or apostrophe would make roff take the line as a request; the zero-width \& in
  // front prevents that. Only the front of the whole string is checked, so a text must be a single
  // line.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// Launch arguments in bold, except the words the user replaces.
std::string roff_arguments(const std::string& arguments) {
  std::string out;
  std::size_t start = 0;
  // `<=` is within bounds: after a trailing space `start` equals the size, and `substr` then
  // returns an empty word, which is skipped. The last word sets `start` to size + 1 and ends the
  // loop.
  while (start <= arguments.size()) {
    std::size_t end = arguments.find(' ', start);
    if (end == std::string::npos) end = arguments.size();
    const std::string word = arguments.substr(start, end - start);
    if (!word.empty()) {
      if (!out.empty()) out += ' ';
      // The leading minus decides the font: "--output MERGED" becomes \fB\-\-output\fR
      // \fIMERGED\fR. The font codes are added after `roff` has run, as it would escape their
      // backslashes.
      out += (word.front() == '-' ? "\\fB" : "\\fI") + roff(word) + "\\fR";
    }
    start = end + 1;
  }
  return out;
}

// Appends each piece in turn, so no temporary strings are joined on the way.
template <typename... Pieces>
void append(std::string& out, const Pieces&... pieces) {
  (out.append(pieces), ...);
}

// A launch form as the synopsis shows it: the program's name, then its arguments.
std::string roff_form(const std::string& arguments) {
  std::string out = "\\fBkelvorin\\fR";
  if (!arguments.empty()) append(out, " ", roff_arguments(arguments));
  return out;
}

// Filled by position in both languages, so a field added or moved here needs the same change in
// both tables below. The last two are no section headings: `title` goes into the page header and
// `examples_text` introduces the git commands.
struct ManualHeadings {
  const char* name;
  const char* synopsis;
  const char* description;
  const char* options;
  const char* exit_status;
  const char* examples;
  const char* see_also;
  const char* title;
  const char* examples_text;
};

const ManualHeadings kHeadingsJa{
    "名前",
    "書式",
    "説明",
    "オプション",
    "終了ステータス",
    "例",
    "関連項目",
    "ユーザーコマンド",
    "git の difftool と mergetool から使うには、次のように一度だけ設定します。"};
const ManualHeadings kHeadingsEn{
    "NAME",
    "SYNOPSIS",
    "DESCRIPTION",
    "OPTIONS",
    "EXIT STATUS",
    "EXAMPLES",
    "SEE ALSO",
    "User Commands",
    "To use it from git's difftool and mergetool, configure git once:"};

// The git set-up the examples show, exactly as it is typed.
const char* const kGitSetup[] = {
    "git config --global difftool.kelvorin.cmd 'kelvorin --wait --label-left \"$MERGED (変更前)\" "
    "--label-right \"$MERGED\" \"$LOCAL\" \"$REMOTE\"'",
    "git config --global difftool.prompt false",
    "git config --global mergetool.kelvorin.cmd 'kelvorin --merge --label-left \"$MERGED "
    "(ローカル)\" "
    "--label-right \"$MERGED (リモート)\" \"$LOCAL\" \"$BASE\" \"$REMOTE\" --output \"$MERGED\"'",
    "git config --global mergetool.kelvorin.trustExitCode true",
};

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The form with empty arguments stands for the bare program name, and both renderers handle it
// without a trailing space.
const std::vector<UsageForm>& usage_forms() {
  static const std::vector<UsageForm> forms{
      {{"", ""}, {"比較ウィンドウを開きます", "opens the comparison window"}},
      {{"左 右", "LEFT RIGHT"},
       {"2つのファイル（またはフォルダ）を新しいタブで比較します",
        "compares two files (or two folders) in a new tab"}},
      {{"ファイル", "FILE"},
       {"そのファイルを左側に置いた新しいタブを開きます",
        "opens a new tab with that file on the left, waiting for the other side"}},
      {{"共有リンク", "LINK"},
       {"kelvorin:// の共有リンクを新しいタブで開きます",
        "opens a kelvorin:// share link in a new tab"}},
      {{"--merge LOCAL BASE REMOTE --output MERGED", "--merge LOCAL BASE REMOTE --output MERGED"},
       {"3-way マージを開き、「保存して終了」で MERGED に書き込みます",
        "opens a three-way merge; 保存して終了 (save and finish) writes the result to MERGED"}},
  };
  return forms;
}

// An empty `value_name` is what marks an option as taking no value; nothing else records it. This
// table only describes the options, it does not parse them.
const std::vector<UsageOption>& usage_options() {
  static const std::vector<UsageOption> options{
      {"--wait",
       {"", ""},
       {"その比較のタブが閉じられるまで戻りません",
        "returns only once that comparison's tab is closed"}},
      {"--label-left",
       {"名前", "NAME"},
       {"左側に表示する名前（ファイル名の代わり）",
        "the name shown for the left side instead of the file name"}},
      {"--label-right",
       {"名前", "NAME"},
       {"右側に表示する名前（ファイル名の代わり）",
        "the name shown for the right side instead of the file name"}},
      {"--help", {"", ""}, {"この説明を表示します", "prints this help (in Japanese)"}},
      {"--version", {"", ""}, {"バージョンを表示します", "prints the version"}},
  };
  return options;
}

// The help joins these into one sentence-like line, so each meaning should stay a short phrase.
const std::vector<UsageExitStatus>& usage_exit_statuses() {
  static const std::vector<UsageExitStatus> statuses{
      {0, {"成功", "success"}},
      {1,
       {"マージを保存せずに閉じた・タブを開けなかった",
        "the merge was closed without saving, or the tab could not be opened"}},
      {2, {"引数の誤り", "the command line was wrong"}},
  };
  return statuses;
}

// Each row goes through `help_row`, which does the alignment; the closing note and the exit
// statuses are plain lines below the columns.
std::string help_text() {
  constexpr auto ja = UsageLanguage::kJapanese;
  std::string out = "使い方:\n";
  for (const auto& form : usage_forms()) {
    const std::string arguments = pick(form.arguments, ja);
    help_row(out, arguments.empty() ? "kelvorin" : "kelvorin " + arguments, pick(form.meaning, ja));
  }
  out += "\nオプション:\n";
  for (const auto& option : usage_options()) {
    help_row(out, option_with_value(option, ja), pick(option.meaning, ja));
  }
  out += "\n" + pick(kSecondLaunch, ja) + "\n終了状態:";
  // The first status follows the colon after a space, later ones after 、, giving "終了状態: 0 成功、1 …、2
  // 引数の誤り".
  const char* separator = " ";
  for (const auto& status : usage_exit_statuses()) {
    out += separator + std::to_string(status.status) + " " + pick(status.meaning, ja);
    separator = "、";
  }
  return out + "\n";
}

// Builds the page section by section in the usual manual order. Each request has to start its own
// line, so every piece ends with a newline before the next begins.
std::string manual_page(UsageLanguage language, const std::string& version,
                        const std::string& date) {
  const ManualHeadings& h = language == UsageLanguage::kJapanese ? kHeadingsJa : kHeadingsEn;
  std::string out;
  // `date` and `version` go in as given, without `roff`. `date` is not quoted either, so it must
  // be one word with no spaces to stay a single header field.
  append(out, ".TH KELVORIN 1 ", date, " \"kelvorin ", version, "\" \"", h.title, "\"\n");
  // Japanese has no spaces to stretch: set it ragged, and never hyphenate it.
  if (language == UsageLanguage::kJapanese) out += ".ad l\n.nh\n";
  // The "name \- summary" shape of this line is what manual indexers such as whatis look for.
  append(out, ".SH ", h.name, "\nkelvorin \\- ", roff(pick(kSummary, language)), "\n");

  append(out, ".SH ", h.synopsis, "\n");
  // The break before each form keeps roff from filling them all into one paragraph.
  for (const auto& form : usage_forms()) {
    append(out, ".br\n", roff_form(pick(form.arguments, language)), "\n");
  }

  append(out, ".SH ", h.description, "\n", roff(pick(kDescription, language)), "\n");
  // After .TP the next line is the tag and the one after it the indented text, so the form and its
  // meaning must each be exactly one line.
  for (const auto& form : usage_forms()) {
    append(out, ".TP\n", roff_form(pick(form.arguments, language)), "\n",
           roff(pick(form.meaning, language)), "\n");
  }
  // Ends the indentation of the last .TP, so the note reads as a paragraph of its own.
  append(out, ".PP\n", roff(pick(kSecondLaunch, language)), "\n");

  append(out, ".SH ", h.options, "\n");
  for (const auto& option : usage_options()) {
    // The line is left open here so that a value name can join the option on the same tag line.
    append(out, ".TP\n\\fB", roff(option.name), "\\fR");
    const std::string value = pick(option.value_name, language);
    if (!value.empty()) append(out, " \\fI", roff(value), "\\fR");
    append(out, "\n", roff(pick(option.meaning, language)), "\n");
  }

  append(out, ".SH ", h.exit_status, "\n");
  for (const auto& status : usage_exit_statuses()) {
    append(out, ".TP\n", std::to_string(status.status), "\n", roff(pick(status.meaning, language)),
           "\n");
  }

  // No-fill mode keeps each git command on a line of its own until .fi turns filling back on.
  append(out, ".SH ", h.examples, "\n", roff(h.examples_text), "\n.PP\n.nf\n");
  // Escaping is still needed in no-fill mode: the minus signs must remain plain ones when a
  // command is copied from the page.
  for (const char* line : kGitSetup) append(out, roff(line), "\n");
  out += ".fi\n";

  append(out, ".SH ", h.see_also, "\n\\fBgit\\-difftool\\fR(1), \\fBgit\\-mergetool\\fR(1)\n");
  return out;
}

}  // namespace kelvorin::host
