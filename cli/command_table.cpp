// maf's commands and options: the one place that says what the command
// line holds. The usage text, `maf COMMAND --help` and the scanner are made
// from it. Help lines are written out as they are to be shown, beside a
// synopsis (from the 33rd column) or an option (from the 25th), so that
// each stays within 80 columns.
#include "command_line.h"
#include "commands.h"

namespace cli {
namespace {

// The -T option for commands whose operands are MEMBERs (extract, cat, delete). It has the same
// short name as kFileList, but each command's options hold only one of the two, so looking up "-T"
// among a command's options finds a single entry. Its non-empty value_name makes TakesValue true,
// so the next argument is read as LISTFILE, and "a list file" is what the usage error names when
// that argument is missing.
constexpr Option kMemberList = {
    .short_name = "-T",
    .value_name = "LISTFILE",
    .needs = "a list file",
    .help =
        "the MEMBERs listed one a line in LISTFILE (\"-\"\n"
        "reads standard input)\n",
};

// The -T option for pack and add, whose lists name files on disk rather than stored members. The
// value is the same as kMemberList's, and only the help differs. "At this place in the order"
// holds because Arguments keeps options and operands in the order given, so a -T between two FILEs
// puts its files between them.
constexpr Option kFileList = {
    .short_name = "-T",
    .value_name = "LISTFILE",
    .needs = "a list file",
    .help =
        "the files listed one a line in LISTFILE, at this\n"
        "place in the order (\"-\" reads standard input)\n",
};

// --null has no short name and no value_name, so TakesValue is false and it never takes the next
// argument. It appears beside every -T entry in the table, because it only changes how those lists
// are split: NUL bytes instead of line breaks.
constexpr Option kNullList = {
    .long_name = "--null",
    .help =
        "the -T lists end each name with a NUL byte, not\n"
        "a line break (as find -print0 writes them)\n",
};

// Builds -p/--full-paths with help worded for each command, since extract, diff, mount and convert
// each describe it differently. help is a string_view, so it refers to the caller's text; each
// call in this file passes a string literal.
Option FullPaths(std::string_view help) {
  // Leaves value_name and needs empty, so -p takes no value under any command.
  return {.short_name = "-p", .long_name = "--full-paths", .help = help};
}

// The needs_extras of mount and convert, which go to the helper program whatever their arguments
// are.
bool Always(const Arguments&) { return true; }

// pack needs the helper only for the --from form, which reads ZIP, tar or 7z through libarchive.
// "pack ARCHIVE FILE..." and "pack ARCHIVE -T LISTFILE" run without it. Has matches either name of
// an option, and --from has only a long name.
bool PacksFromAnotherArchive(const Arguments& arguments) { return arguments.Has("--from"); }

}  // namespace

// Builds the table once, on the first call, as a function-local static whose initialisation C++
// runs exactly once even with several threads. The reference it returns lasts for the rest of the
// program. Commands and options can therefore be pointed to, as CommandLine::command and
// Argument::option do, for as long as the program runs.
const CommandTable& Table() {
  // Help text is written already laid out. A form's description starts at the 33rd column, so each
  // of its lines holds at most 80 - 32 = 48 characters. An option's help starts at the 25th
  // column, so it holds at most 80 - 24 = 56. Every line, the last included, ends with '\n'.
  // Commands with no options of their own (rename, replace, verify) leave options empty, and their
  // needs_extras stays null. The -c help differs between Windows and other systems by _WIN32,
  // because the default code page and the availability of "auto" differ.
  static const CommandTable table = {
      .commands =
          {
              {
                  .name = "pack",
                  .forms =
                      {
                          {"pack ARCHIVE FILE...", "write ARCHIVE holding the FILEs, in order\n"},
                          {"pack ARCHIVE -T LISTFILE",
                           "the same with the files listed one a line\n"
                           "in LISTFILE (\"-\" reads standard input), or\n"
                           "with --null each ended by a NUL byte\n"},
                          {"pack ARCHIVE --from OTHER",
                           "the same with the regular files of the ZIP, tar\n"
                           "(.tar.gz, .tar.xz, .tar.bz2) or 7z archive OTHER\n"},
                      },
                  .options =
                      {
                          kFileList,
                          kNullList,
                          {.long_name = "--from",
                           .value_name = "OTHER",
                           .needs = "an archive",
                           .help = "the regular files of the ZIP, tar or 7z archive\n"
                                   "OTHER, and no others\n"},
                      },
                  .run = Pack,
                  .needs_extras = PacksFromAnotherArchive,
              },
              {
                  .name = "list",
                  .forms =
                      {
                          {"list ARCHIVE", "print each member's size and stored name\n"},
                          {"list -l ARCHIVE",
                           "print each member's position, size, offset\n"
                           "and stored name\n"},
                          {"list --json ARCHIVE", "the same and the display names, as JSON\n"},
                      },
                  .options =
                      {
                          {.short_name = "-l",
                           .help = "each member's position, size, offset and stored\n"
                                   "name\n"},
                          {.long_name = "--json",
                           .help = "the same and the display names, as JSON\n"},
                      },
                  .run = List,
              },
              {
                  .name = "extract",
                  .forms =
                      {
                          {"extract ARCHIVE [-C DIR] [-v] [-p] [MEMBER...] [-T LISTFILE]",
                           "write the MEMBERs (default: every member)\n"
                           "into DIR (default: the current folder);\n"
                           "-v prints each path written; -p\n"
                           "(--full-paths) recreates the stored\n"
                           "folders below DIR; --null reads the\n"
                           "LISTFILE as names each ended by a NUL byte\n"},
                          {"extract --salvage ARCHIVE [-C DIR] [-v] [-p]",
                           "every member a damaged archive still holds\n"
                           "(whole, inside the file, overlapping nothing);\n"
                           "each lost member is named on standard error\n"
                           "(-p, --full-paths: as extract -p)\n"},
                      },
                  .options =
                      {
                          {.short_name = "-C",
                           .value_name = "DIR",
                           .needs = "a folder",
                           .help = "write into the folder DIR (default: the current\n"
                                   "folder)\n"},
                          {.short_name = "-v", .help = "print each path written\n"},
                          FullPaths("recreate the stored folders below DIR\n"),
                          kMemberList,
                          kNullList,
                          {.long_name = "--salvage",
                           .help = "every member a damaged archive still holds\n"},
                      },
                  .run = Extract,
              },
              {
                  .name = "cat",
                  .forms = {{"cat ARCHIVE MEMBER...",
                             "write the MEMBERs' bytes (or those of\n"
                             "-T LISTFILE, with --null NUL-separated)\n"
                             "to standard output\n"}},
                  .options = {kMemberList, kNullList},
                  .run = Cat,
              },
              {
                  .name = "add",
                  .forms = {{"add ARCHIVE FILE...",
                             "append the FILEs (or those of -T LISTFILE,\n"
                             "with --null NUL-separated)\n"}},
                  .options = {kFileList, kNullList},
                  .run = Add,
              },
              {
                  .name = "delete",
                  .forms = {{"delete ARCHIVE MEMBER...",
                             "remove the MEMBERs (or those of -T LISTFILE,\n"
                             "with --null NUL-separated)\n"}},
                  .options = {kMemberList, kNullList},
                  .run = Delete,
              },
              {
                  .name = "rename",
                  .forms = {{"rename ARCHIVE MEMBER NEWNAME",
                             "store MEMBER under the name NEWNAME\n"}},
                  .run = Rename,
              },
              {
                  .name = "replace",
                  .forms = {{"replace ARCHIVE MEMBER FILE",
                             "give MEMBER the bytes of FILE, keeping its\n"
                             "stored name and its place\n"}},
                  .run = Replace,
              },
              {
                  .name = "verify",
                  .forms = {{"verify ARCHIVE", "check that the archive is sound\n"}},
                  .run = Verify,
              },
              {
                  .name = "diff",
                  .forms = {{"diff ARCHIVE [DIR] [-p]",
                             "compare each member with the file it was packed\n"
                             "from (its stored path), or with the file in DIR\n"
                             "that extract would write it to (-p,\n"
                             "--full-paths: below its stored folders); one\n"
                             "line each: identical, differs at offset N, of\n"
                             "another size, missing on disk; exit 0 only when\n"
                             "all are identical\n"}},
                  .options = {FullPaths("look for each member in DIR below its stored\n"
                                        "folders\n")},
                  .run = Diff,
              },
              {
                  .name = "mount",
                  .forms = {{"mount ARCHIVE MOUNTPOINT [-p]",
                             "show the members as read-only files in the\n"
                             "folder MOUNTPOINT (FUSE), named as extract names\n"
                             "them (-p, --full-paths: in their stored\n"
                             "folders), until it is unmounted (fusermount3)\n"
                             "or Ctrl+C\n"}},
                  .options = {FullPaths("show each member in its stored folders\n")},
                  .run = Mount,
                  .needs_extras = Always,
              },
              {
                  .name = "convert",
                  .forms = {{"convert ARCHIVE OUTPUT [-p]",
                             "write the members into OUTPUT, a ZIP, tar,\n"
                             "tar.gz, tar.xz, tar.bz2 or 7z archive by its\n"
                             "ending, named as extract names them (-p,\n"
                             "--full-paths: in their stored folders)\n"}},
                  .options = {FullPaths("store each member in its stored folders\n")},
                  .run = Convert,
                  .needs_extras = Always,
              },
          },
      .common_options =
          {
              {.short_name = "-c",
               .long_name = "--codepage",
               .value_name = "CP",
               .needs = "a code page",
               .help = "the code page of the names, for every command:\n"
                       "1250 to 1258, 866, 874, 932, 936, 949, 950 or a\n"
                       "name such as windows-1252 or cp866 (default:\n"
#ifdef _WIN32
                       "the system's ANSI code page); \"auto\", guessing\n"
                       "it from the names, is available on Linux only\n"
#else
                       "windows-1251); \"auto\" guesses it from the\n"
                       "archive's names\n"
#endif
              },
              {.long_name = "--help", .help = "show this help\n"},
          },
      .program_options = {{.long_name = "--version", .help = "show the version\n"}},
      .notes =
          "A MEMBER is its stored name, its display name (the part after the last\n"
          "backslash, slash or colon), a shell pattern matching either (\"*.txt\"; a\n"
          "backslash is a plain character, \"[*]\" matches a star) or its position as\n"
          "list -l shows it (\"#3\"). A MEMBER that names nothing is an error, reported\n"
          "after the others are done. A LISTFILE of MEMBERs holds one a line.\n"
          "\n"
          "The archive name is used as given. Existing files are never overwritten\n"
          "by extract: a numbered name such as \"a (2).txt\" is chosen instead. add,\n"
          "delete, rename and replace write a new archive beside the old one and put\n"
          "it in its place only when complete.\n"
          "\n"
          "\"maf COMMAND --help\" shows the synopsis and options of COMMAND. \"--\"\n"
          "ends the options of any command: the arguments after it are operands,\n"
          "even those that begin with \"-\".\n",
  };
  // Every call returns the same object, so two calls compare equal by address and nothing is
  // rebuilt.
  return table;
}

}  // namespace cli
