#include "devhost/tool/cli/help_format.h"

#include <algorithm>

#include "devhost/tool/cli/wrap_text.h"

namespace devhost {

TeachingFormatter::TeachingFormatter() {
  column_width(28);
  label("Subcommands", "Commands");
  label("SUBCOMMAND", "COMMAND");
  label("Positionals", "Arguments");
}

std::string TeachingFormatter::Row(const std::string& name,
                                   const std::string& text) const {
  std::string row = "  " + name;
  if (text.empty()) {
    return row + "\n";
  }
  if (row.size() + 1 > column_width_) {
    row += "\n" + std::string(column_width_, ' ');
  } else {
    row += std::string(column_width_ - row.size(), ' ');
  }
  // The description's first line starts at the column already; the others
  // are indented to it. A placeholder word holds the column's place.
  const std::string wrapped =
      WrapText(std::string(column_width_ - 1, 'x') + " " + text, column_width_,
               kHelpWidth);
  return row + wrapped.substr(column_width_) + "\n";
}

std::string TeachingFormatter::make_option(const CLI::Option* option,
                                           bool positional) const {
  return Row(make_option_name(option, positional) + make_option_opts(option),
             make_option_desc(option));
}

std::string TeachingFormatter::make_option_opts(
    const CLI::Option* option) const {
  if (option->get_type_size() == 0) {
    return "";
  }
  // The word for the value, without the type and the range the parser
  // adds after a colon.
  std::string name = option->get_type_name();
  name = name.substr(0, name.find(':'));
  return name.empty() ? "" : " " + name;
}

std::string TeachingFormatter::make_subcommand(const CLI::App* command) const {
  return Row(command->get_display_name(true), command->get_description());
}

std::string TeachingFormatter::make_description(const CLI::App* app) const {
  const std::string text = app->get_description();
  return text.empty() ? "" : WrapText(text, 0, kHelpWidth) + "\n";
}

std::string TeachingFormatter::make_footer(const CLI::App* app) const {
  // Lines laid out by hand (the exit codes' table) stay as they are; only
  // a line too long for the width is wrapped.
  const std::string footer = app->get_footer();
  std::string out;
  size_t at = 0;
  while (at < footer.size()) {
    size_t end = footer.find('\n', at);
    end = end == std::string::npos ? footer.size() : end;
    const std::string_view line(footer.data() + at, end - at);
    // A long line keeps its own indent, and its continuation goes further.
    const size_t indent = std::min(line.find_first_not_of(' '), line.size());
    out.append(line.size() > kHelpWidth
                   ? std::string(indent, ' ') + WrapText(line.substr(indent),
                                                         indent + 4,
                                                         kHelpWidth - indent)
                   : std::string(line));
    out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace devhost
