#!/usr/bin/env python3
"""maf's bash completion, run as bash runs it on a TAB: the completion
function called with COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT set,
after bash-completion itself has been loaded. The commands and options it
offers are compared with `maf --help`; archives, files, folders and member
names are completed in a folder of fixtures. Last, an interactive bash on a
terminal loads the script where bash-completion looks for it and completes
a member name on a TAB.
    completion_test.py MAF COMPLETION_SCRIPT"""

import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no cache beside the sources
import maf_help  # noqa: E402

MAF, SCRIPT = (os.path.abspath(path) for path in sys.argv[1:3])
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# Runs the completion for one command line and prints COMPREPLY, each
# completion followed by a NUL byte.
DRIVER = r"""
source "$BASH_COMPLETION" && source "$COMPLETION" || exit 3
COMP_LINE=$1 COMP_POINT=${#1} COMP_CWORD=$2 COMP_TYPE=9 COMP_KEY=9
shift 2
COMP_WORDS=("$@")
_maf "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
((${#COMPREPLY[@]} == 0)) || printf '%s\0' "${COMPREPLY[@]}"
"""


def comp_words(line):
    """The words bash hands a completion function for `line`: split at
    blanks outside quotes, and at colons (COMP_WORDBREAKS), which become
    words of their own."""
    words, word, quote, i = [], "", None, 0
    while i < len(line):
        c = line[i]
        if quote:
            word += c
            if c == quote:
                quote = None
        elif c == "\\" and i + 1 < len(line):
            word += line[i:i + 2]
            i += 1
        elif c in "'\"":
            word += c
            quote = c
        elif c in " \t":
            if word:
                words.append(word)
            word = ""
        elif c == ":":
            if word:
                words.append(word)
            words.append(":")
            word = ""
        else:
            word += c
        i += 1
    words.append(word)
    return words


def escaped(text):
    """`text` as typed with backslashes before the characters the shell
    would otherwise read."""
    return re.sub(r"([^\w./:-])", r"\\\1", text)


def double_quoted(text):
    """`text` as typed inside double quotes (the closing quote left off)."""
    return '"' + re.sub(r'([\\"$`])', r"\\\1", text)


def upto(text, end):
    """`text` up to and including the first `end` in it."""
    return text[:text.index(end) + len(end)]


def archive(names):
    """A MAF archive whose members have these stored names (windows-1251)
    and one byte of data each."""
    head = struct.pack("<i", len(names))
    offset = 4 + 280 * len(names)
    for i, name in enumerate(names):
        fn = name.encode("cp1251")
        head += bytes([len(fn)]) + fn.ljust(255, b"\0") + struct.pack("<ii", 1, offset + i)
        head += bytes(16)
    return head + b"x" * len(names)


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        members = ["C:\\docs\\a.txt", "C:\\docs\\b c.txt", "D:\\Фото\\x.jpg",
                   "/home/u/notes.txt", "C:\\docs\\a.txt", "it's $HOME"]
        with open(os.path.join(cls.folder, "a.MAF"), "wb") as f:
            f.write(archive(members))
        with open(os.path.join(cls.folder, "b.maf"), "wb") as f:
            f.write(archive([]))
        for name in ("list.txt", "notes.txt"):
            open(os.path.join(cls.folder, name), "w").close()
        os.mkdir(os.path.join(cls.folder, "sub"))
        cls.help = maf_help.parse_help(maf_help.run_help(MAF))
        # Member names as maf lists them; completion offers them as listed.
        listing = subprocess.run([MAF, "list", "a.MAF"], cwd=cls.folder, check=True,
                                 capture_output=True, text=True).stdout
        cls.listed = [line.split("\t", 1)[1] for line in listing.splitlines()]
        cls.members = set(cls.listed)
        assert len(cls.listed) == len(members) and len(cls.members) == 5, listing

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def complete(self, line):
        """The completions offered for `line`, typed after "maf" with the
        cursor at its end."""
        line = "maf " + line
        words = comp_words(line)
        env = dict(os.environ, BASH_COMPLETION=BASH_COMPLETION, COMPLETION=SCRIPT,
                   PATH=os.path.dirname(MAF) + os.pathsep + os.environ["PATH"])
        done = subprocess.run(
            ["bash", "--norc", "--noprofile", "-c", DRIVER, "bash", line,
             str(len(words) - 1), *words],
            cwd=self.folder, env=env, capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr), (0, ""), line)
        return set(done.stdout.split("\0")[:-1])

    def members_from(self, typed, after_colon=True):
        """What the member names starting with `typed` (as the shell reads
        it) become. Where bash split the word at a colon, readline replaces
        only the part after it: the names are offered from there on."""
        trimmed = typed[:typed.rfind(":") + 1] if after_colon else ""
        return {name[len(trimmed):] for name in self.members if name.startswith(typed)}

    def test_commands_and_options_are_those_of_help(self):
        self.assertLessEqual({"pack", "list", "extract", "verify"}, set(self.help.commands))
        self.assertEqual(self.complete(""),
                         set(self.help.commands) | self.help.global_options)
        self.assertEqual(self.complete("--v"), {"--version"} & self.help.global_options)
        for command, options in self.help.commands.items():
            with self.subTest(command=command):
                self.assertEqual(self.complete(f"{command} -"), options)

    def test_archives_files_and_folders(self):
        everything = {"a.MAF", "b.maf", "list.txt", "notes.txt", "sub"}
        cases = [
            # The archive argument: MAF archives, and folders to find them in.
            ("list ", {"a.MAF", "b.maf", "sub"}),
            ("extract -C sub ", {"a.MAF", "b.maf", "sub"}),
            ("pack ", {"a.MAF", "b.maf", "sub"}),
            ("verify a", {"a.MAF"}),
            # Files to pack, and list files.
            ("pack out.MAF ", everything),
            ("pack out.MAF -T ", everything),
            ("pack out.MAF -T list.txt n", {"notes.txt"}),
            # The folder to extract into.
            ("extract a.MAF -C ", {"sub"}),
            ("extract --salvage a.MAF -C ", {"sub"}),
            # The other archive to pack from, the output of convert, and the
            # folders that diff compares with and mount shows the archive in.
            ("pack out.MAF --from ", everything),
            ("convert a.MAF ", everything),
            ("diff a.MAF ", {"sub"}),
            ("mount a.MAF ", {"sub"}),
            ("diff ", {"a.MAF", "b.maf", "sub"}),
            # Files to add; code pages, also before the command.
            ("add a.MAF ", everything),
            ("add a.MAF -T ", everything),
            ("-c ", {"auto", "1250", "1251", "1252", "1253", "1254", "1255", "1256", "1257",
                     "1258", "866", "874", "932", "936", "949", "950"}),
            ("list --codepage 12", {"1250", "1251", "1252", "1253", "1254", "1255", "1256",
                                    "1257", "1258"}),
            ("-c 1253 ", set(self.help.commands) | self.help.global_options),
            ("-c 1253 list ", {"a.MAF", "b.maf", "sub"}),
            ("--codepage 932 extract -C ", {"sub"}),
            # A new name for rename is the user's own; replace takes a file.
            ("rename a.MAF x ", set()),
            ("replace a.MAF x ", everything),
            # Nothing follows the archive of list and verify, or an unknown
            # command.
            ("verify a.MAF ", set()),
            ("list a.MAF ", set()),
            ("frobnicate ", set()),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.complete(line), expected)

    def test_member_names(self):
        # Prefixes are taken from the names as listed, and typed as a user
        # types them: with escapes, in quotes, or with a quote still open.
        c_docs_b, d_photo, home = self.listed[1], self.listed[2], self.listed[3]
        cases = [
            # Every member, whatever comes between the archive and the word.
            ("extract a.MAF ", "", True),
            ("cat a.MAF ", "", True),
            ("delete a.MAF x ", "", True),
            ("rename a.MAF ", "", True),
            ("replace a.MAF ", "", True),
            ("-c 1251 extract a.MAF ", "", True),
            ("extract -C sub a.MAF -v ", "", True),
            ("extract a.MAF -C sub ", "", True),
            # Bash splits a word at a colon unless it is escaped or quoted:
            # names are then offered from after the colon.
            ("extract a.MAF " + escaped(upto(home, "/u/")), upto(home, "/u/"), True),
            ("extract a.MAF " + escaped(upto(c_docs_b, "b")), upto(c_docs_b, "b"), True),
            ("extract a.MAF " + escaped(upto(c_docs_b, "docs")), upto(c_docs_b, "docs"), True),
            ("extract a.MAF C:", "C:", True),
            ("extract a.MAF C\\:", "C:", False),
            ("extract a.MAF '" + upto(d_photo, "Ф"), upto(d_photo, "Ф"), False),
            ("extract a.MAF " + double_quoted(upto(d_photo, "x")), upto(d_photo, "x"), False),
            ("extract a.MAF '" + self.listed[0] + "'", self.listed[0], False),
            ("extract a.MAF " + escaped("it's $"), "it's $", True),
            ("extract a.MAF C:zz", "C:zz", True),
        ]
        for line, typed, after_colon in cases:
            with self.subTest(line=line):
                self.assertEqual(self.complete(line), self.members_from(typed, after_colon))

    def test_missing_archive_completes_no_member(self):
        self.assertEqual(self.complete("extract missing.MAF "), set())
        self.assertEqual(self.complete("extract sub "), set())


class InteractiveBash(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        with open(os.path.join(self.folder, "a.MAF"), "wb") as f:
            f.write(archive(["C:/docs/a.txt", "C:/docs/b c.txt"]))
        # Where bash-completion looks for a command's completion by its name.
        completions = os.path.join(self.folder, "share", "bash-completion", "completions")
        os.makedirs(completions)
        shutil.copy(SCRIPT, os.path.join(completions, "maf"))

    def test_tab_completes_a_member_name_that_the_shell_reads_back_whole(self):
        env = {"PATH": os.path.dirname(MAF) + os.pathsep + os.environ["PATH"],
               "HOME": self.folder, "TERM": "dumb", "LC_ALL": "C.UTF-8", "PS1": "ready> ",
               "XDG_DATA_DIRS": os.path.join(self.folder, "share"), "INPUTRC": "/dev/null"}
        pid, terminal = pty.fork()
        if pid == 0:
            os.chdir(self.folder)
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.addCleanup(os.close, terminal)
        self.addCleanup(os.waitpid, pid, 0)
        self.addCleanup(os.kill, pid, signal.SIGKILL)
        output = b""

        def type_and_wait_for(keys, expected):
            """Types `keys` and waits until the terminal shows `expected`
            (which the keys' own echo does not hold)."""
            nonlocal output
            output = b""
            os.write(terminal, keys.encode())
            deadline = time.monotonic() + 20
            while expected.encode() not in output and time.monotonic() < deadline:
                if select.select([terminal], [], [], 0.2)[0]:
                    try:
                        output += os.read(terminal, 4096)
                    except OSError:
                        break
            self.assertIn(expected.encode(), output, output.decode(errors="replace"))

        type_and_wait_for("", "ready> ")
        type_and_wait_for(f"source {BASH_COMPLETION}\n", "ready> ")
        # The only member that starts so. Bash splits the word at the colon;
        # readline replaces the part after it and quotes what it inserts.
        type_and_wait_for("maf extract a.MAF C:/docs/b\t", "b\\ c.txt ")
        # Run with printf in front, the line hands the stored name whole.
        type_and_wait_for("\x01printf '<%s>' \n", "<C:/docs/b c.txt>")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
