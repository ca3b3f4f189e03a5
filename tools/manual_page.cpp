// Writes the manual page kelvorin(1) from the same table as `kelvorin --help`:
// manual_page ja|en VERSION DATE OUTPUT
#include <cstdio>
#include <fstream>
#include <string>

#include "usage.hpp"

int main(int argc, char** argv) {
  using kelvorin::host::UsageLanguage;
  if (argc != 5 || (std::string(argv[1]) != "ja" && std::string(argv[1]) != "en")) {
    std::fprintf(stderr, "usage: manual_page ja|en VERSION DATE OUTPUT\n");
    return 2;
  }
  const auto language =
      std::string(argv[1]) == "ja" ? UsageLanguage::kJapanese : UsageLanguage::kEnglish;
  const std::string page = kelvorin::host::manual_page(language, argv[2], argv[3]);
  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::fprintf(stderr, "manual_page: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
