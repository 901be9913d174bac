/*
 * Walks the arguments once, left to right, and sorts them into options, option values and the
 * command word without using the parser. The table of flag options decides whether the word after
 * an option is its value.
 */
#include "devhost/tool/cli/first_look.h"

#include <set>

#include "devhost/tool/cli/command.h"
#include "devhost/tool/cli/option_flags.h"

namespace devhost {
namespace {

bool IsCommandName(const std::string& word,
                   const std::vector<const Command*>& table) {
  for (const Command* command : table) {
    if (word == command->name) {
      return true;
    }
  }
  return false;
}

}  // namespace

FirstLook LookAt(int argc, char** argv,
                 const std::vector<const Command*>& table) {
  FirstLook look;
  std::set<std::string> seen;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Words after a bare -- are not looked at.
    if (word == "--") {
      break;
    }
    if (word == "-h" || word == "--help") {
      look.help = true;
    }
    // Counts only ahead of the command: "about --version" leaves this false.
    if (word == "--version" && look.command.empty()) {
      look.version = true;
    }
    if (word.rfind("--", 0) == 0) {
      // Cutting at the equals sign makes "--jobs 4 --jobs=8" count as the same option twice.
      const std::string name = word.substr(0, word.find('='));
      // A sheet takes --vary twice, for rows by columns.
      if (!seen.insert(name).second && look.twice.empty() && name != "--vary") {
        look.twice = name;
      }
      if (name == "--plugin") {
        if (word.size() > name.size()) {
          look.pluginPath = word.substr(name.size() + 1);
        } else if (i + 1 < argc) {
          // Only peeks at the next word; the step below skips it.
          look.pluginPath = argv[i + 1];
        }
      }
      // The value of an option that takes one is not a command.
      if (!IsFlag(name) && word.find('=') == std::string::npos) {
        // In "--jobs 4 about" this passes over 4, so about is still found as the command.
        ++i;
      }
      continue;
    }
    if (look.command.empty() && look.unknown.empty()) {
      (IsCommandName(word, table) ? look.command : look.unknown) = word;
    }
  }
  return look;
}

}  // namespace devhost
