#!/usr/bin/env python3
"""The manual pages as built: they render without a warning, and maf(1)
names the same commands and options as `maf --help` and the exit statuses
that maf returns.
    man_page_test.py MAF MAF_PAGE QUORVEL_PAGE"""

import re
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no cache beside the sources
import maf_help  # noqa: E402

MAF, MAF_PAGE, QUORVEL_PAGE = sys.argv[1:4]


class ManPages(unittest.TestCase):
    def test_pages_render_without_warnings(self):
        common = ["SYNOPSIS", "DESCRIPTION", "SEE ALSO"]
        maf_only = ["COMMANDS", "OPTIONS", "LIST FILES", "NAMES", "EXIT STATUS"]
        for page, name, titles in ((MAF_PAGE, "maf", common + maf_only),
                                   (QUORVEL_PAGE, "quorvel", common)):
            with self.subTest(page=name):
                text, warnings = maf_help.render(page, width=80)
                self.assertEqual(warnings, "")
                parts = maf_help.sections(text)
                # whatis and apropos read the NAME line: "name - summary".
                self.assertRegex("\n".join(parts.get("NAME", [])), rf"^ +{name} - \S")
                for title in titles:
                    self.assertTrue("".join(parts.get(title, [])).strip(), title)

    def test_maf_page_names_what_help_names(self):
        helped = maf_help.parse_help(maf_help.run_help(MAF))
        # The help is read at all: otherwise two empty readings would agree.
        self.assertLessEqual({"pack", "list", "extract", "verify"}, set(helped.commands))
        self.assertLessEqual({"--help", "--version"}, helped.global_options)
        self.assertIn("-C", helped.commands["extract"])

        text, _ = maf_help.render(MAF_PAGE)
        differences = helped.differences(maf_help.parse_page(text), "maf --help",
                                         "maf(1) COMMANDS and OPTIONS")
        differences += helped.differences(maf_help.parse_synopsis(text), "maf --help",
                                          "maf(1) SYNOPSIS")
        if differences:
            self.fail("maf(1) and maf --help differ:\n" + "\n".join(differences))

    def test_maf_page_lists_the_exit_statuses_maf_returns(self):
        text, _ = maf_help.render(MAF_PAGE)
        listed = {int(line.strip()) for line in maf_help.sections(text)["EXIT STATUS"]
                  if re.fullmatch(r" +\d+", line)}
        with tempfile.TemporaryDirectory() as folder:
            returned = {
                subprocess.run([MAF, *args], cwd=folder, capture_output=True).returncode
                for args in (["--version"], ["list", "missing.MAF"], ["frobnicate"])}
        self.assertEqual(returned, {0, 1, 2})
        self.assertEqual(listed, returned)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
