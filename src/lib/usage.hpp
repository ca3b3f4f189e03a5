#pragma once
// The command line as the user reads it: one table of launch forms, options
// and exit statuses, from which both `kelvorin --help` and the manual page
// are written, so the two never disagree.

#include <string>
#include <vector>

namespace kelvorin::host {

// The help is in Japanese like the rest of the program; the manual page comes
// in Japanese and, for the default locale's manual, in English.
enum class UsageLanguage { kJapanese, kEnglish };

struct UsageText {
  const char* ja;
  const char* en;
};

// One way to start the program: its arguments after the program name.
struct UsageForm {
  UsageText arguments;
  UsageText meaning;
};

struct UsageOption {
  const char* name;      // "--label-left"
  UsageText value_name;  // empty when the option takes no value
  UsageText meaning;
};

struct UsageExitStatus {
  int status;
  UsageText meaning;
};

const std::vector<UsageForm>& usage_forms();
const std::vector<UsageOption>& usage_options();
const std::vector<UsageExitStatus>& usage_exit_statuses();

std::string help_text();
// The manual page kelvorin(1) in roff; `date` (YYYY-MM-DD) is the release's.
std::string manual_page(UsageLanguage language, const std::string& version,
                        const std::string& date);

}  // namespace kelvorin::host
