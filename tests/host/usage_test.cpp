// The command line's help and its manual pages, written from one table: the
// help reads as it always has, and every option and launch form of the table
// is in the help and in both manual pages.

#include "usage.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kelvorin::host {
namespace {

// roff's minus: an option copied from the page must still work.
std::string as_roff(std::string text) {
  std::string out;
  for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(Usage, HelpReadsAsBeforeWithItsColumnsAligned) {
  EXPECT_EQ(
      help_text(),
      "使い方:\n"
      "  kelvorin                       比較ウィンドウを開きます\n"
      "  kelvorin 左 右                 2つのファイル（またはフォルダ）を新しいタブで比較します\n"
      "  kelvorin ファイル              そのファイルを左側に置いた新しいタブを開きます\n"
      "  kelvorin 共有リンク            kelvorin:// の共有リンクを新しいタブで開きます\n"
      "  kelvorin --merge LOCAL BASE REMOTE --output MERGED\n"
      "                                 3-way マージを開き、「保存して終了」で MERGED "
      "に書き込みます\n"
      "\n"
      "オプション:\n"
      "  --wait                         その比較のタブが閉じられるまで戻りません\n"
      "  --label-left 名前              左側に表示する名前（ファイル名の代わり）\n"
      "  --label-right 名前             右側に表示する名前（ファイル名の代わり）\n"
      "  --help                         この説明を表示します\n"
      "  --version                      バージョンを表示します\n"
      "\n"
      "すでにウィンドウが開いているときは、そのウィンドウに新しいタブとして開きます。\n"
      "終了状態: 0 成功、1 マージを保存せずに閉じた・タブを開けなかった、2 引数の誤り\n");
}

TEST(Usage, EveryRowOfTheTableIsInTheHelpAndBothManualPages) {
  const std::string help = help_text();
  for (auto language : {UsageLanguage::kJapanese, UsageLanguage::kEnglish}) {
    const bool ja = language == UsageLanguage::kJapanese;
    const std::string page = manual_page(language, "9.8.7", "2027-01-02");
    EXPECT_EQ(page.rfind(".TH KELVORIN 1 2027-01-02 \"kelvorin 9.8.7\"", 0), 0u) << page;
    for (const auto& option : usage_options()) {
      EXPECT_NE(help.find("\n  " + std::string(option.name)), std::string::npos) << option.name;
      EXPECT_NE(page.find(".TP\n\\fB" + as_roff(option.name) + "\\fR"), std::string::npos)
          << option.name;
      EXPECT_NE(page.find(as_roff(ja ? option.meaning.ja : option.meaning.en)), std::string::npos);
    }
    for (const auto& form : usage_forms()) {
      EXPECT_NE(help.find(form.meaning.ja), std::string::npos) << form.meaning.ja;
      EXPECT_NE(page.find(as_roff(ja ? form.meaning.ja : form.meaning.en)), std::string::npos);
    }
    for (const auto& status : usage_exit_statuses()) {
      EXPECT_NE(help.find(std::to_string(status.status) + " " + status.meaning.ja),
                std::string::npos);
      EXPECT_NE(page.find(".TP\n" + std::to_string(status.status) + "\n"), std::string::npos);
    }
  }
}

TEST(Usage, ManualPageLinesAreTextOrKnownRequests) {
  for (auto language : {UsageLanguage::kJapanese, UsageLanguage::kEnglish}) {
    std::istringstream page(manual_page(language, "1.0.0", "2027-01-02"));
    std::string line;
    int sections = 0;
    while (std::getline(page, line)) {
      if (line.empty()) continue;
      // A text line starting with a dot or a quote would be read as a request.
      if (line.front() == '.' || line.front() == '\'') {
        const std::string request = line.substr(1, line.find(' ') - 1);
        EXPECT_TRUE(request == "TH" || request == "SH" || request == "TP" || request == "PP" ||
                    request == "br" || request == "nf" || request == "fi" || request == "ad" ||
                    request == "nh")
            << line;
        sections += request == "SH";
      }
      // A lone hyphen in roff is a hyphen, not the minus an option needs
      // (the date of the title line is no option).
      if (line.rfind(".TH ", 0) == 0) continue;
      for (std::size_t at = line.find('-'); at != std::string::npos; at = line.find('-', at + 1)) {
        EXPECT_TRUE(at > 0 && line[at - 1] == '\\') << line;
      }
    }
    EXPECT_EQ(sections, 7);
  }
}

}  // namespace
}  // namespace kelvorin::host
