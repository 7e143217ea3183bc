#!/usr/bin/env python3
"""tools/check_includes.py: the tree keeps its rules, and the check names the
include that breaks them."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECK = os.path.join(ROOT, "tools", "check_includes.py")


def run_check(src):
    done = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
    return done.returncode, done.stderr


class CheckIncludesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def tree(self, rules, files):
        src = os.path.join(self.dir, "src")
        for path, text in {"include_rules": rules, **files}.items():
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), "w") as f:
                f.write(text)
        return src

    def test_the_tree_keeps_its_rules(self):
        self.assertEqual(run_check(os.path.join(ROOT, "src")), (0, ""))

    def test_an_include_planted_against_the_grain_of_the_tree_is_named(self):
        src = os.path.join(self.dir, "src")
        shutil.copytree(os.path.join(ROOT, "src"), src)
        with open(os.path.join(src, "shell", "bridge", "command.h"), "a+") as f:
            f.write('#include "shell/app/app_state.h"\n')
            f.seek(0)
            lines = len(f.readlines())
        status, errors = run_check(src)
        self.assertEqual(status, 1)
        self.assertIn(f'src/shell/bridge/command.h:{lines}: #include "shell/app/app_state.h": '
                      "shell/app is above shell/bridge", errors)

    def test_each_fault_is_told(self):
        rules = "top: middle\nmiddle: bottom\nbottom:\nside:\n"
        cases = [
            ("an include of a room above",
             {"bottom/b.h": '#include "top/t.h"\n'}, 1, 'src/bottom/b.h:1: #include "top/t.h": top is above bottom'),
            ("an include of a room not named",
             {"middle/m.cpp": '#include "middle/m.h"\n\n#include "side/s.h"\n'}, 1,
             'src/middle/m.cpp:3: #include "side/s.h": middle may use only: bottom'),
            ("a room two below, not named",
             {"top/t.cpp": '#include "bottom/b.h"\n'}, 1,
             'src/top/t.cpp:1: #include "bottom/b.h": top may use only: middle'),
            ("a folder in no room", {"loose/l.h": "\n"}, 1, "src/loose/l.h: in no room of the include rules"),
        ]
        for what, files, status, line in cases:
            with self.subTest(what):
                src = self.tree(rules, files)
                got_status, errors = run_check(src)
                self.assertEqual(got_status, status)
                self.assertIn(line, errors)
                shutil.rmtree(src)

    def test_allowed_includes_and_local_ones_pass(self):
        src = self.tree("top: middle\nmiddle: bottom\nbottom:\n", {
            "top/t.cpp": '#include "top/t.h"\n#include "middle/m.h"\n#include <vector>\n#include "made_by_the_build.h"\n',
            "top/inner/i.h": '#import "middle/m.h"\n',
            "middle/m.h": '#include "bottom/b.h"\n',
        })
        self.assertEqual(run_check(src), (0, ""))

    def test_rules_that_go_round_in_a_circle_are_refused(self):
        src = self.tree("a: b\nb: c\nc: a\n", {})
        status, errors = run_check(src)
        self.assertEqual(status, 2)
        self.assertIn("the rooms use each other in a circle: a -> b -> c -> a", errors)


if __name__ == "__main__":
    unittest.main()
