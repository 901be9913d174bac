// How devhost's --help reads: each option with the word for its value
// (--jobs N), never the parser's own tags (types, ranges, "Needs:",
// "Excludes:", "REQUIRED"), which the descriptions say in words instead;
// descriptions wrapped to the terminal's usual 80 columns; "Commands" and
// "COMMAND" where the parser would say subcommands.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <string_view>

#include "devhost/tool/cli/wrap_text.h"

namespace devhost {

class TeachingFormatter : public CLI::Formatter {
 public:
  TeachingFormatter();
  std::string make_option(const CLI::Option* option,
                          bool positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* command) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_footer(const CLI::App* app) const override;

 private:
  // The name column, then the description wrapped beside it.
  std::string Row(const std::string& name, const std::string& text) const;
};

}  // namespace devhost
