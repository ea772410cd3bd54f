"""What `maf --help` and the maf(1) page say: the commands, and the options
each of them names.

Both texts are read the same way: a command's entry starts with a line
indented a little that begins with "maf COMMAND" (or just "COMMAND"); lines
indented further belong to the entry above. Every word that starts with "-"
or "--" and a letter in an entry is an option of that command."""

import os
import re
import subprocess

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*)")
ENTRY = re.compile(r"^( {1,4})(?:maf )?([a-z][a-z0-9-]*)\b")


def options_in(text):
    return set(OPTION.findall(text))


def entries(lines):
    """Commands and their options from the lines of a list of entries."""
    commands = {}
    command = None
    for line in lines:
        start = ENTRY.match(line)
        if start:
            command = start.group(2)
            commands.setdefault(command, set())
        if command is not None:
            commands[command] |= options_in(line)
    return commands


class Usage:
    """The commands (each with its options) and the options that stand
    alone, as one text names them."""

    def __init__(self, commands, global_options):
        self.commands = commands
        self.global_options = global_options

    def differences(self, other, this_name, other_name):
        """Lines naming everything that one text has and the other lacks."""
        found = []

        def compare(what, mine, theirs):
            for item in sorted(mine - theirs):
                found.append(f"{this_name} names {what}{item}, {other_name} does not")
            for item in sorted(theirs - mine):
                found.append(f"{other_name} names {what}{item}, {this_name} does not")

        compare("the command ", set(self.commands), set(other.commands))
        for command in sorted(set(self.commands) & set(other.commands)):
            compare(f"the option of {command} ", self.commands[command],
                    other.commands[command])
        compare("the option ", self.global_options, other.global_options)
        return found


def parse_help(text):
    """`maf --help`: the lines under "Commands:" and those under "Options:",
    each part running to the next line that is not indented."""
    part_lines = {}
    part = None
    for line in text.splitlines():
        if line and not line[0].isspace():
            part = line.strip() if line.rstrip().endswith(":") else None
            part_lines.setdefault(part, [])
        elif part is not None:
            part_lines[part].append(line)
    return Usage(entries(part_lines.get("Commands:", [])),
                 options_in("\n".join(part_lines.get("Options:", []))))


def sections(page):
    """A rendered manual page's sections: title -> lines."""
    result, title = {}, None
    for line in page.splitlines():
        if re.match(r"^[A-Z][A-Z ]*$", line):
            title = line.strip()
            result[title] = []
        elif title is not None:
            result[title].append(line)
    return result


def parse_page(page):
    """maf(1) as rendered: the entries of COMMANDS (its subsection titles,
    indented three blanks, start them) and the options under OPTIONS."""
    parts = sections(page)
    commands = entries(parts.get("COMMANDS", []))
    return Usage(commands, options_in("\n".join(parts.get("OPTIONS", []))))


def parse_synopsis(page):
    """maf(1)'s SYNOPSIS: one line per command; a line of options alone
    ("maf --help | --version") names options that stand alone."""
    commands, global_options = {}, set()
    for line in sections(page).get("SYNOPSIS", []):
        words = line.split()
        if len(words) < 2 or words[0] != "maf":
            continue
        if words[1].startswith("-"):
            global_options |= options_in(line)
        else:
            commands.setdefault(words[1], set()).update(options_in(line))
    return Usage(commands, global_options)


def render(page_path, width=200):
    """The page as man shows it, as plain text without hyphenation or
    justification, so that no word is broken. Returns (text, warnings)."""
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH=str(width))
    env.pop("MANPAGER", None)
    env.pop("PAGER", None)
    done = subprocess.run(["man", "--warnings", "--nh", "--nj", "-l", page_path],
                          env=env, capture_output=True, text=True, check=True)
    return done.stdout, done.stderr


def run_help(maf):
    done = subprocess.run([maf, "--help"], capture_output=True, text=True, check=True)
    return done.stdout
