/*
 * Turns the program's arguments into a CommandLine and writes the help text from a CommandTable.
 * ScanCommandLine drives a Scanner: code-page options are taken before the command word, the word
 * picks a command or a help or version request, and ScanRest gathers what follows into Argument
 * items, which Arguments then answers Operands, Has and Value from. A bad or missing code page
 * throws at once; other faults are held, only the first is kept, and it is thrown only when --help
 * was not given. UsageText and CommandHelp lay forms and options out in columns through
 * AppendEntry.
 */
#include "command_line.h"

#include <algorithm>

#include "messages.h"

namespace cli {

// An empty name never matches, so an option lacking its short or long name is not found by "".
bool Option::Named(std::string_view name) const {
  return !name.empty() && (name == short_name || name == long_name);
}

std::vector<std::string> Arguments::Operands() const {
  std::vector<std::string> operands;
  for (const Argument& item : items_) {
    if (item.IsOperand()) operands.push_back(item.text);
  }
  return operands;
}

bool Arguments::Has(std::string_view name) const {
  return std::any_of(items_.begin(), items_.end(),
                     [name](const Argument& item) { return item.Is(name); });
}

// Every item is visited and the last match overwrites earlier ones, so "-x a -x b" gives "b".
std::optional<std::string> Arguments::Value(std::string_view name) const {
  std::optional<std::string> value;
  for (const Argument& item : items_) {
    if (item.Is(name)) value = item.value;
  }
  return value;
}

namespace {

// The options the scanner acts on itself.
constexpr std::string_view kCodePage = "--codepage";
constexpr std::string_view kHelp = "--help";
constexpr std::string_view kShortHelp = "-h";  // before a command only, as it always was
constexpr std::string_view kVersion = "--version";

const Option* FindOption(const std::vector<Option>& options, std::string_view name) {
  for (const Option& option : options) {
    if (option.Named(name)) return &option;
  }
  return nullptr;
}

// Reads a command line from its start.
class Scanner {
 public:
  Scanner(const std::vector<std::string>& args, const CommandTable& table)
      : args_(args), table_(table) {}

  bool Done() const { return next_ == args_.size(); }
  const std::string& Peek() const { return args_[next_]; }
  const std::string& Next() { return args_[next_++]; }

  // Takes -c CP, --codepage CP or --codepage=CP at the current argument;
  // false when it is none of them.
  bool TakeCodePage() {
    const std::string& arg = Peek();
    // Only long options split at "=": "--codepage=1251" gives the name "--codepage", while
    // "-c=1251" stays whole and matches no option.
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const Option* option = FindOption(table_.common_options, name);
    if (option == nullptr || !option->Named(kCodePage)) return false;
    Next();
    // Each code page taken replaces the one before, so the last given wins wherever it stands.
    code_page_ = CodePageChoice::Parse(name, TakeValue(*option, arg, name, equals).value());
    return true;
  }

  // The rest of the arguments, with the options of `command`, and whether
  // --help was among them. Without a command, only the code pages are
  // taken from them.
  bool ScanRest(const Command* command) {
    // Without a command nothing is kept and no fault is recorded; code pages are still parsed, so
    // a bad one still throws.
    const bool strict = command != nullptr;
    const std::vector<Option> none;
    const std::vector<Option>& own = strict ? command->options : none;
    bool help = false;
    bool options_ended = false;
    while (!Done()) {
      if (!options_ended && TakeCodePage()) continue;
      const std::string& arg = Next();
      // A lone "-" is an operand, and after "--" every argument is one, code-page spellings
      // included, since TakeCodePage is skipped then.
      if (options_ended || arg == "-" || !arg.starts_with("-")) {
        if (strict) items_.push_back({nullptr, arg, {}});
        continue;
      }
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
      const std::string name = arg.substr(0, equals);
      const Option* option = FindOption(own, name);
      if (option == nullptr) option = FindOption(table_.common_options, name);
      // A value given with "=" to an option that takes none is treated like an unknown option.
      if (option == nullptr || (equals != std::string::npos && !option->TakesValue())) {
        if (strict) Fault(std::string(command->name) + ": unknown option \"" + arg + "\"");
        continue;
      }
      // Help is only noted, so the scan goes on and later faults are still gathered, though
      // ScanCommandLine then ignores them.
      if (option->Named(kHelp)) {
        help = true;
        continue;
      }
      const std::optional<std::string> value = TakeValue(*option, arg, name, equals);
      // A missing value has already been recorded as a fault by TakeValue, so the option is
      // dropped.
      if (option->TakesValue() && !value) continue;
      if (strict) items_.push_back({option, arg, value.value_or("")});
    }
    return help;
  }

  CodePageChoice code_page() const { return code_page_; }
  std::vector<Argument> TakeItems() { return std::move(items_); }
  const std::optional<UsageError>& fault() const { return fault_; }

 private:
  // The value of `option` (typed `arg`, its name `name` before any "=" at
  // `equals`): what follows the "=", or the next argument. A missing one is
  // a fault; for the code page, a usage error at once.
  std::optional<std::string> TakeValue(const Option& option, const std::string& arg,
                                       const std::string& name, std::size_t equals) {
    if (!option.TakesValue()) return std::nullopt;
    if (equals != std::string::npos) return arg.substr(equals + 1);
    // The next argument is taken as the value even when it begins with "-", so "--from --help"
    // gives "--help" as the value.
    if (!Done()) return Next();
    UsageError missing{name + " needs " + std::string(option.needs)};
    if (option.Named(kCodePage)) throw missing;
    Fault(std::move(missing.message));
    return std::nullopt;
  }

  void Fault(std::string message) {
    // Only the first fault is kept, so the message reported is for the leftmost problem.
    if (!fault_) fault_ = UsageError{std::move(message)};
  }

  const std::vector<std::string>& args_;
  const CommandTable& table_;
  std::size_t next_ = 0;
  CodePageChoice code_page_;
  std::vector<Argument> items_;
  std::optional<UsageError> fault_;
};

}  // namespace

CommandLine ScanCommandLine(const std::vector<std::string>& args, const CommandTable& table) {
  Scanner scanner(args, table);
  CommandLine line;
  // Code pages may come before the command word; the loop stops at the first argument that is not
  // one.
  while (!scanner.Done() && scanner.TakeCodePage()) {
  }
  if (scanner.Done()) throw UsageError{"no command given"};
  const std::string& word = scanner.Next();
  if (word == kHelp || word == kShortHelp || word == kVersion) {
    // What follows is not read, but a code page in it must still be one.
    scanner.ScanRest(nullptr);
    line.request = word == kVersion ? CommandLine::Request::kVersion : CommandLine::Request::kUsage;
    return line;
  }
  const auto command = std::find_if(table.commands.begin(), table.commands.end(),
                                    [&word](const Command& c) { return c.name == word; });
  if (command == table.commands.end()) {
    // The rest is scanned first so that a bad code page after the word is reported ahead of the
    // unknown command.
    scanner.ScanRest(nullptr);
    throw UsageError{"unknown command \"" + word + "\""};
  }
  line.command = &*command;
  // A help request wins over any fault gathered, so "maf list --bad --help" shows the command's
  // help.
  if (scanner.ScanRest(line.command)) {
    line.request = CommandLine::Request::kCommandHelp;
    return line;
  }
  if (scanner.fault()) throw *scanner.fault();
  line.arguments = Arguments(scanner.TakeItems(), scanner.code_page());
  return line;
}

namespace {

constexpr std::size_t kFormColumn = 32;
constexpr std::size_t kOptionColumn = 24;

// `label` and then `text`'s lines from `column` on: beside the label when
// it leaves two blanks' room (one for forms), otherwise below it.
void AppendEntry(std::string label, std::string_view text, std::size_t column, std::size_t gap,
                 std::string& out) {
  // With column 24 and gap 2, "  -c CP, --codepage CP" is 22 characters: 22 + 2 = 24 fits, so it
  // is padded to 24 and the text starts beside it; one character longer and the text goes on the
  // next line.
  if (label.size() + gap <= column) {
    label.resize(column, ' ');
  } else {
    label += '\n' + std::string(column, ' ');
  }
  out += label;
  // Each line of `text` ends with a newline and all but the first are indented to the column; a
  // trailing newline in `text` adds no blank line, since the loop stops once nothing is left.
  for (bool first = true; !text.empty(); first = false) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (!first) out += std::string(column, ' ');
    out += text.substr(0, end);
    out += '\n';
    // When no newline is left, end is the size and end + 1 would pass it, hence the min.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

void AppendForms(const Command& command, std::string& out) {
  for (const Form& form : command.forms) {
    AppendEntry("  maf " + std::string(form.synopsis), form.description, kFormColumn, 1, out);
  }
}

// "-c CP, --codepage CP", "-p, --full-paths", "--from OTHER".
std::string OptionLabel(const Option& option) {
  // The value name follows both spellings, giving "-c CP, --codepage CP" rather than "-c,
  // --codepage CP".
  const std::string value = option.TakesValue() ? " " + std::string(option.value_name) : "";
  std::string label;
  if (!option.short_name.empty()) label = std::string(option.short_name) + value;
  if (!option.short_name.empty() && !option.long_name.empty()) label += ", ";
  if (!option.long_name.empty()) label += std::string(option.long_name) + value;
  return label;
}

void AppendOptions(const std::vector<Option>& options, std::string& out) {
  for (const Option& option : options) {
    AppendEntry("  " + OptionLabel(option), option.help, kOptionColumn, 2, out);
  }
}

}  // namespace

std::string UsageText(const CommandTable& table) {
  std::string out = "Usage: maf COMMAND ARGUMENTS\n\nCommands:\n";
  for (const Command& command : table.commands) AppendForms(command, out);
  out += "\nOptions:\n";
  AppendOptions(table.common_options, out);
  AppendOptions(table.program_options, out);
  out += '\n';
  out += table.notes;
  return out;
}

std::string CommandHelp(const Command& command, const CommandTable& table) {
  std::string out = "Usage:\n";
  AppendForms(command, out);
  out += "\nOptions:\n";
  AppendOptions(command.options, out);
  // The command's own options are listed ahead of the common ones, and "--" is added by hand since
  // the scanner handles it without an Option entry.
  AppendOptions(table.common_options, out);
  AppendEntry("  --",
              "ends the options: every argument after it is an\n"
              "operand, even one that begins with \"-\"\n",
              kOptionColumn, 2, out);
  out +=
      "\nSee 'maf --help' for every command, and for what a MEMBER and a\n"
      "LISTFILE may be.\n";
  return out;
}

}  // namespace cli
