// maf's command line: the table that describes its commands, the one
// scanner that reads every command's arguments by that table, and the help
// texts made from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_page_choice.h"

namespace cli {

// An option as the table describes it: "-C DIR", "-p, --full-paths".
struct Option {
  std::string_view short_name = {};  // "-C", or empty
  std::string_view long_name = {};   // "--full-paths", or empty
  // For an option that takes a value: its name in the help ("DIR"), and
  // what the usage error for a missing one says it needs ("a folder").
  // Both empty for an option that takes none.
  std::string_view value_name = {};
  std::string_view needs = {};
  // What it does, as lines (each ended by '\n') short enough to stand
  // beside its name in the help.
  std::string_view help = {};

  bool TakesValue() const { return !value_name.empty(); }
  // Whether `name` is this option's short or long name.
  bool Named(std::string_view name) const;
};

// One way to call a command, as the help shows it.
struct Form {
  std::string_view synopsis;     // what follows "maf "
  std::string_view description;  // lines, each ended by '\n'
};

class Arguments;

struct Command {
  std::string_view name;
  std::vector<Form> forms;
  std::vector<Option> options = {};  // those of this command alone
  // Runs the command; its exit status. Throws UsageError for arguments it
  // cannot use, and the library's errors for failures.
  int (*run)(const Arguments& arguments);
  // Whether these arguments ask for what maf leaves to its helper program
  // (extras.h): conversion through libarchive, mounting through FUSE. Null
  // for a command that never does.
  bool (*needs_extras)(const Arguments& arguments) = nullptr;
};

// Everything the command line is made of.
struct CommandTable {
  std::vector<Command> commands;
  // Taken by every command, before it or anywhere after it: -c/--codepage
  // and --help.
  std::vector<Option> common_options;
  // Taken only before a command, where they are all there is: --version.
  std::vector<Option> program_options;
  // The paragraphs that end the usage text, each line ended by '\n'.
  std::string_view notes;
};

// maf's commands and options.
const CommandTable& Table();

// An argument after the command as the scanner read it: an operand, or an
// option with its value.
struct Argument {
  const Option* option = nullptr;  // null for an operand
  std::string text;                // the operand, or the option as typed
  std::string value;               // the option's value, when it takes one

  bool IsOperand() const { return option == nullptr; }
  bool Is(std::string_view name) const { return option != nullptr && option->Named(name); }
};

// A command's arguments: its operands and options in the order given (pack
// and add keep the order of files and -T lists), and the code page chosen.
class Arguments {
 public:
  Arguments() = default;
  Arguments(std::vector<Argument> items, CodePageChoice code_page)
      : items_(std::move(items)), code_page_(code_page) {}

  const std::vector<Argument>& items() const { return items_; }
  std::vector<std::string> Operands() const;
  // Whether the option of that short or long name was given.
  bool Has(std::string_view name) const;
  // The value of the last such option given; nullopt when none was.
  std::optional<std::string> Value(std::string_view name) const;
  const CodePageChoice& code_page() const { return code_page_; }

 private:
  std::vector<Argument> items_;
  CodePageChoice code_page_;
};

// What a command line asks for.
struct CommandLine {
  enum class Request { kRun, kCommandHelp, kUsage, kVersion };
  Request request = Request::kRun;
  const Command* command = nullptr;  // with kRun and kCommandHelp
  Arguments arguments;               // with kRun
};

// Reads the arguments after the program name by `table`.
//
// Before the command stand the common options, or --help (also -h) or
// --version, which end the reading. After it, the command's options and the
// common ones in any order among the operands; "--" ends the options, and
// every argument after it is an operand, even one that begins with "-". A
// lone "-" is an operand. An option that takes a value takes the next
// argument whatever it is (or the part after "=" of "--name=VALUE").
//
// Throws UsageError, in this order: for a code page not known or missing
// wherever it stands (the last one given counts); for a missing or unknown
// command; then, unless --help was given after the command, for the first
// unknown option or missing value ("COMMAND: unknown option \"X\"").
CommandLine ScanCommandLine(const std::vector<std::string>& args, const CommandTable& table);

// The text of `maf --help`: every form of every command, the common and the
// program's options, and the notes.
std::string UsageText(const CommandTable& table);

// The text of `maf COMMAND --help`: the forms of `command`, its options and
// the common ones, and "--".
std::string CommandHelp(const Command& command, const CommandTable& table);

}  // namespace cli
