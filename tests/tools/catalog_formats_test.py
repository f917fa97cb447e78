#!/usr/bin/env python3
"""A message catalog cannot change what a tool's format reads: a catalog compiled without msgfmt's
checks, whose translations add fields (%n among them), change a field's type or drop one, leaves
those messages in English, with no crash and no memory shown, while its good translations (one
with its fields reordered) are still used; a translation that puts fields into a text without
any is shown as it is written.

catalog_formats_test.py BATCH SEGMENTS REPORT MSGFMT EXAMPLE_FOLDER"""

import os
import subprocess
import sys
import tempfile
import unittest

BATCH = SEGMENTS = REPORT = MSGFMT = EXAMPLE = None

# (English, translation): the poisoned ones first, each as an attacker would write it.
CATALOG = [
    # Enough %s to reach an address that is not one, then a write through the next.
    ("%s has an empty value", "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%n пустое значение"),
    # What lies on the stack, shown.
    ("unknown option %s", "неизвестный параметр %s %d %x %p %p %p"),
    # The tool's own printf of its report line.
    ("%d segments from %s written to %s\n", "%d отрезков из %s%s%s%s%s%s записаны в %s%n\n"),
    # A double read as a string.
    ("highest pressure %.1f kPa: node %d, %.1f m from the inlet, %.4f s",
     "наибольшее давление %s кПа: узел %d, %.1f м от входа, %.4f с"),
    # Fields in a text that has none, and is never a format.
    ("no results folder given", "%s%s%s%s%n не указана папка"),
    # Good translations.
    ("help: %s --help", "справка: %s --help"),
    ("number of simultaneous runs %s: expected a whole number from 1 to %d",
     "от 1 до %2$d ожидалось число одновременных расчётов, а не %1$s"),
    ("lowest pressure %.1f kPa: node %d, %.1f m from the inlet, %.4f s",
     "наименьшее давление %.1f кПа: узел %d, %.1f м от входа, %.4f с"),
]


def po_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


class PoisonedCatalogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.scratch.cleanup)
        folder = os.path.join(cls.scratch.name, "locale", "ru", "LC_MESSAGES")
        os.makedirs(folder)
        source = os.path.join(cls.scratch.name, "ru.po")
        with open(source, "w", encoding="utf-8") as f:
            f.write('msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n')
            for english, translation in CATALOG:
                f.write(f"\nmsgid {po_string(english)}\nmsgstr {po_string(translation)}\n")
        # No --check: msgfmt would refuse these translations, the tools must too.
        subprocess.run([MSGFMT, "-o", os.path.join(folder, "pipesurge-tools.mo"), source],
                       check=True)
        cls.environment = {k: v for k, v in os.environ.items()
                           if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
        cls.environment.update(LANGUAGE="ru", LC_ALL="C.UTF-8",
                               PIPESURGE_LOCALEDIR=os.path.join(cls.scratch.name, "locale"))

    def test_poisoned_translations_give_way_to_the_english_and_good_ones_stay(self):
        tmp = self.scratch.name
        answers = ["--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"), "--out"]
        help_hint = "(справка: pipesurge-batch --help)\n"
        cases = [
            ("a write through %n", [BATCH, "--start="], 2,
             ["pipesurge-batch: «--start» has an empty value " + help_hint]),
            ("the stack read", [BATCH, "--bogus"], 2,
             ["pipesurge-batch: unknown option «--bogus» " + help_hint]),
            ("positional fields reordered", [BATCH, "-j", "0"], 2,
             ["pipesurge-batch: от 1 до 1024 ожидалось число одновременных расчётов, а не «0» "
              + help_hint]),
            ("a printf of the tool's own",
             [SEGMENTS, "to-csv", EXAMPLE, os.path.join(tmp, "table.csv")], 0,
             [f"100 segments from {EXAMPLE} written to {os.path.join(tmp, 'table.csv')}\n"]),
            ("a field of another type in the summary",
             [BATCH] + answers + [os.path.join(tmp, "run")], 0,
             ["highest pressure 3367.2 kPa: node 98, 1960.0 m from the inlet, 10.0001 s\n",
              "наименьшее давление -81.4 кПа: узел 2, 40.0 м от входа, 8.8256 с\n"]),
            ("fields in a text that has none", [REPORT], 2,
             ["pipesurge-report: %s%s%s%s%n не указана папка ("]),
        ]
        for name, args, status, shown in cases:
            with self.subTest(name):
                result = subprocess.run(args, capture_output=True, timeout=120,
                                        env=self.environment)
                output = (result.stdout + result.stderr).decode(errors="replace")
                self.assertEqual(result.returncode, status, output)
                for text in shown:
                    self.assertIn(text, output)


if __name__ == "__main__":
    BATCH, SEGMENTS, REPORT, MSGFMT, EXAMPLE = sys.argv[1:6]
    unittest.main(argv=sys.argv[:1] + sys.argv[6:])
