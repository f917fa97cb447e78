#!/usr/bin/env python3
"""The tools speak the user's language: the same usage error, help line, gnuplot hint and picture
label in English and in Russian, as gettext chooses them from LANGUAGE, LC_ALL, LC_MESSAGES and
LANG (in the Russian locales the test generates with localedef); English in the C locale and in
a language without a catalog; every program's help (with its exit statuses) and version, the
console program's in its own Russian; every program installed, and the installed ones find their
catalogs; the shared core's most common messages in the session's language, the console
program's Russian in every session; every help, message, summary and picture label of the tools
with no Russian left in English and no English left in Russian.

languages_test.py BATCH PLOT SEGMENTS REPORT EXAMPLE_FOLDER BUILD_FOLDER"""

import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BATCH = PLOT = SEGMENTS = REPORT = EXAMPLE = BUILD = None
# The folder of the locales the test generates, for every program it runs (LOCPATH); None when
# localedef or the locales' sources are missing and only the installed locales can be used.
GENERATED_LOCALES = None

LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
RUSSIAN = {"LANGUAGE": "ru", "LC_ALL": "C.UTF-8"}
ENGLISH = {"LANG": "C"}

CYRILLIC = re.compile("[\u0400-\u04ff]")
# Two English words in a row: prose that no translation replaced. Options, file and column
# names, abbreviations (CR LF) and gnuplot's keywords stand alone or are joined by punctuation.
ENGLISH_PROSE = re.compile(r"(?<![\w.-])[A-Za-z][a-z]+(?: [A-Za-z][a-z]+)+(?![\w-])")


def environment(language, **extra):
    env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
    env.pop("PIPESURGE_LOCALEDIR", None)
    if GENERATED_LOCALES:
        env["LOCPATH"] = GENERATED_LOCALES
    env.update(language)
    env.update(extra)
    return env


def run(args, language, **extra):
    return subprocess.run(args, capture_output=True, timeout=120, env=environment(language, **extra))


def generate_locales(folder):
    """ru_RU in UTF-8 and in KOI8-R (a codeset other than the output's) made with localedef into
    folder; False when it cannot make them."""
    for codeset in ("UTF-8", "KOI8-R"):
        try:
            made = subprocess.run(["localedef", "-i", "ru_RU", "-f", codeset,
                                   os.path.join(folder, f"ru_RU.{codeset}")],
                                  capture_output=True, timeout=120)
        except FileNotFoundError:
            return False
        if made.returncode not in (0, 1):  # 1: made, with warnings about the locale's sources
            return False
    return True


def available_locales():
    if GENERATED_LOCALES:
        return {"ru_ru.utf8", "ru_ru.koi8r"}
    try:
        listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
    except FileNotFoundError:
        return set()
    return {name.lower().replace("utf-8", "utf8") for name in listed.split()}


class Scratch(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name

    def assertSays(self, result, status, stream, text):
        output = (result.stdout if stream == "stdout" else result.stderr).decode()
        self.assertEqual(result.returncode, status, result.stderr.decode())
        self.assertIn(text, output)


class UsageErrorTest(Scratch):
    ENGLISH_TEXT = "pipesurge-batch: unknown option «--bogus» (help: pipesurge-batch --help)\n"
    RUSSIAN_TEXT = "pipesurge-batch: неизвестный параметр «--bogus» (справка: pipesurge-batch --help)\n"

    def test_the_language_is_chosen_as_gettext_chooses_it(self):
        locales = available_locales()
        cases = [
            ("C locale", ENGLISH, self.ENGLISH_TEXT),
            ("no locale variable at all", {}, self.ENGLISH_TEXT),
            ("LANGUAGE=ru in C.UTF-8", RUSSIAN, self.RUSSIAN_TEXT),
            # gettext ignores LANGUAGE in the plain C locale, as POSIX wants.
            ("LANGUAGE=ru in C", {"LANGUAGE": "ru", "LC_ALL": "C"}, self.ENGLISH_TEXT),
            ("a language without a catalog", {"LANGUAGE": "de", "LC_ALL": "C.UTF-8"},
             self.ENGLISH_TEXT),
            ("LANGUAGE=de:ru falls to the next", {"LANGUAGE": "de:ru", "LC_ALL": "C.UTF-8"},
             self.RUSSIAN_TEXT),
        ]
        if "ru_ru.utf8" in locales:
            cases += [
                ("LANG=ru_RU.UTF-8", {"LANG": "ru_RU.UTF-8"}, self.RUSSIAN_TEXT),
                ("LC_MESSAGES over LANG", {"LANG": "C.UTF-8", "LC_MESSAGES": "ru_RU.UTF-8"},
                 self.RUSSIAN_TEXT),
                ("LC_ALL over LC_MESSAGES", {"LC_ALL": "C", "LC_MESSAGES": "ru_RU.UTF-8"},
                 self.ENGLISH_TEXT),
                ("LANGUAGE over LANG", {"LANG": "ru_RU.UTF-8", "LANGUAGE": "en"},
                 self.ENGLISH_TEXT),
            ]
        else:
            print("ru_RU.UTF-8 could not be generated (localedef and the locales' sources): "
                  "the cases by LANG and LC_MESSAGES are left out, LANGUAGE=ru covers Russian",
                  file=sys.stderr)
        for name, language, expected in cases:
            with self.subTest(name):
                result = run([BATCH, "--bogus"], language)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode(), expected)

    def test_a_locale_with_another_codeset_still_gets_utf8(self):
        if "ru_ru.koi8r" not in available_locales():
            self.skipTest("ru_RU.KOI8-R could not be generated")
        result = run([BATCH, "--bogus"], {"LANG": "ru_RU.KOI8-R"})
        self.assertEqual(result.stderr.decode(), self.RUSSIAN_TEXT)

    def test_the_shared_cores_messages_in_the_sessions_language(self):
        answers = os.path.join(EXAMPLE, "answers.txt")
        bad = os.path.join(self.tmp, "bad")
        shutil.copytree(EXAMPLE, bad)
        with open(os.path.join(bad, "trub1.bas"), "rb") as f:
            segment = f.read()
        with open(os.path.join(bad, "trub1.bas"), "wb") as f:
            f.write(segment.replace(b"\r\n1.2, 0.259,", b"\r\n1.2, 0,", 1))
        zero = os.path.join(self.tmp, "zero.txt")
        with open(answers) as f, open(zero, "w") as g:
            g.write(f.read().replace("2030", "0"))
        held = os.path.join(self.tmp, "held")
        os.mkdir(held)
        lock = os.open(held, os.O_RDONLY)
        self.addCleanup(os.close, lock)
        fcntl.flock(lock, fcntl.LOCK_EX)
        nowhere = os.path.join(self.tmp, "nowhere")
        empty = os.path.join(self.tmp, "empty")
        os.mkdir(empty)
        out = os.path.join(self.tmp, "out")
        run_with = [BATCH, "--dir", EXAMPLE, "--answers", answers, "--out", out]
        cases = [
            ("a missing segment file", [BATCH, "--dir", empty, "--answers", answers,
                                        "--out", out], 1,
             f"trub1.bas: file not found (the segment files trub1.bas … trub100.bas are read "
             f"from the folder {empty})",
             f"trub1.bas: файл не найден (файлы отрезков trub1.bas … trub100.bas читаются из "
             f"папки {empty})"),
            ("a refused segment field", [BATCH, "--dir", bad, "--answers", answers, "--out", out],
             1, "trub1.bas: field 7 (diameter of piece 1): the value cannot be zero, read «0»",
             "trub1.bas: поле 7 (диаметр участка 1): значение не может быть равно нулю, "
             "прочитано «0»"),
            ("a missing folder", [REPORT, nowhere], 1, f"{nowhere}: cannot open the folder: ",
             f"{nowhere}: не удаётся открыть папку: "),
            ("an answer too large", run_with + ["--modulus", "1E40"], 2,
             "«1E40»: the number is too large, no run is possible",
             "«1E40»: число слишком велико, расчёт невозможен"),
            ("a value without meaning", run_with + ["--modulus", "0"], 2,
             "«0»: the modulus of elasticity is zero, no run is possible",
             "«0»: модуль упругости равен нулю, расчёт невозможен"),
            ("an answer without meaning", [BATCH, "--dir", EXAMPLE, "--answers", zero, "--out",
                                           out], 1,
             "the modulus of elasticity is zero: no run is possible (the answer in MPa)",
             "модуль упругости равен нулю: расчёт невозможен (ответ в МПа)"),
            ("the folder lock", run_with[:-1] + [held], 1,
             f"{held}: another run is writing into this folder; wait for it to end or choose "
             "another folder",
             f"{held}: в эту папку уже пишет другой запуск; дождитесь его конца или выберите "
             "другую папку"),
        ]
        for name, args, status, english, russian in cases:
            for language, expected in ((ENGLISH, english), (RUSSIAN, russian)):
                with self.subTest(f"{name} {language}"):
                    result = run(args, language)
                    self.assertSays(result, status, "stderr", expected)
                    if language is ENGLISH:
                        self.assertIsNone(CYRILLIC.search(result.stderr.decode()),
                                          result.stderr.decode())

    def test_the_console_program_keeps_its_russian_in_every_session(self):
        expected = ("pipesurge: trub1.bas: файл не найден (файлы отрезков trub1.bas … "
                    "trub100.bas читаются из текущей папки)\n")
        for language in (ENGLISH, RUSSIAN, {"LANG": "en_US.UTF-8", "LANGUAGE": "en"}):
            with self.subTest(str(language)):
                result = subprocess.run([os.path.join(BUILD, "pipesurge")], capture_output=True,
                                        timeout=120, cwd=self.tmp, stdin=subprocess.DEVNULL,
                                        env=environment(language))
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), expected)

    def test_the_systems_words_stay_as_the_console_program_shows_them(self):
        in_the_way = os.path.join(self.tmp, "file")
        with open(in_the_way, "w") as f:
            f.write("not a folder")
        for language in (ENGLISH, RUSSIAN, {"LANG": "ru_RU.UTF-8"}):
            with self.subTest(str(language)):
                result = run([BATCH, "--dir", EXAMPLE, "--answers",
                              os.path.join(EXAMPLE, "answers.txt"), "--quiet", "--out",
                              os.path.join(in_the_way, "out")], language)
                self.assertSays(result, 1, "stderr", "не удаётся создать папку: Not a directory\n")


class HelpTest(unittest.TestCase):
    def test_each_tool_gives_its_help_in_both_languages(self):
        cases = [
            (BATCH, "Usage:\n  pipesurge-batch [--dir FOLDER]",
             "Использование:\n  pipesurge-batch [--dir ПАПКА]"),
            (BATCH, "  --density kg/m³     liquid density\n",
             "  --density кг/м³     плотность жидкости\n"),
            (BATCH, "  --quiet             do not write", "  --quiet             не выводить"),
            (SEGMENTS, "Usage:\n  pipesurge-segments to-csv FOLDER FILE.csv",
             "Использование:\n  pipesurge-segments to-csv ПАПКА ФАЙЛ.csv"),
            (PLOT, "Usage:\n  pipesurge-plot [--format png|svg|pdf] [--close SECONDS]",
             "Использование:\n  pipesurge-plot [--format png|svg|pdf] [--close СЕКУНДЫ]"),
        ]
        for program, english, russian in cases:
            for language, expected in ((ENGLISH, english), (RUSSIAN, russian)):
                with self.subTest(f"{os.path.basename(program)} {language}"):
                    result = run([program, "--help"], language)
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                    self.assertIn(expected, result.stdout.decode())

    def test_each_help_names_every_exit_status(self):
        tool_statuses = (["Exit status: 0 — done; 1 — failed", "2 — a mistake on the command line",
                          "128 + the signal's number"],
                         ["Код завершения: 0 — выполнено; 1 — ошибка",
                          "2 — ошибка в командной строке", "128 + номер сигнала"])
        cases = [
            (BATCH, ["Exit status: 0 — the run is done; 1 — the run failed", "2 — a mistake",
                     "3 — the results are written", "128 + the signal's number"],
             ["Код завершения: 0 — расчёт выполнен; 1 — ошибка расчёта", "2 — ошибка",
              "3 — результаты записаны", "128 + номер сигнала"]),
            (PLOT, *tool_statuses), (SEGMENTS, *tool_statuses), (REPORT, *tool_statuses),
        ]
        for program, english, russian in cases:
            for language, expected in ((ENGLISH, english), (RUSSIAN, russian)):
                with self.subTest(f"{os.path.basename(program)} {language}"):
                    shown = " ".join(run([program, "--help"], language).stdout.decode().split())
                    for part in expected:
                        self.assertIn(part, shown)

    def test_each_tool_gives_its_version_in_both_languages(self):
        for program in (BATCH, PLOT, SEGMENTS, REPORT):
            name = os.path.basename(program)
            for language in (ENGLISH, RUSSIAN):
                with self.subTest(f"{name} {language}"):
                    result = run([program, "--version"], language)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertRegex(result.stdout.decode(), rf"^{name} \d+\.\d+\.\d+\n$")

    def test_the_console_program_answers_in_russian_before_it_takes_its_folder(self):
        """Its help is its own Russian in every locale; neither option reads a segment file or
        claims the folder, which a run in an empty folder would (trub1.bas not found)."""
        program = os.path.join(BUILD, "pipesurge")
        for option, expected in (("--help", "^pipesurge — расчёт гидравлического удара"),
                                 ("-h", "^pipesurge — расчёт гидравлического удара"),
                                 ("--version", r"^pipesurge \d+\.\d+\.\d+\n$")):
            shown = set()
            for language in (ENGLISH, RUSSIAN):
                with self.subTest(f"{option} {language}"), \
                        tempfile.TemporaryDirectory() as empty:
                    result = subprocess.run([program, option], capture_output=True, timeout=120,
                                            cwd=empty, stdin=subprocess.DEVNULL,
                                            env=environment(language))
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertRegex(result.stdout.decode(), expected)
                    self.assertEqual(os.listdir(empty), [])
                    shown.add(result.stdout)
            self.assertEqual(len(shown), 1, "the same text in every language")
        help_text = " ".join(subprocess.run([program, "--help"], capture_output=True,
                                            timeout=120).stdout.decode().split())
        for status in ("0 — расчёт закончен", "1 — расчёт не выполнен", "3 — результаты записаны",
                       "128 + номер сигнала"):
            self.assertIn(status, help_text)
        self.assertIsNone(ENGLISH_PROSE.search(help_text), help_text)


class PlotTest(Scratch):
    @classmethod
    def setUpClass(cls):
        cls.run_tmp = tempfile.TemporaryDirectory()
        cls.run_folder = os.path.join(cls.run_tmp.name, "run")
        result = run([BATCH, "--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"),
                      "--out", cls.run_folder, "--quiet"], ENGLISH)
        if result.returncode != 0:
            raise AssertionError(result.stderr.decode())

    @classmethod
    def tearDownClass(cls):
        cls.run_tmp.cleanup()

    def test_the_gnuplot_hint_in_both_languages(self):
        empty_path = os.path.join(self.tmp, "bin")
        os.mkdir(empty_path)
        cases = [
            (ENGLISH, "pipesurge-plot: gnuplot not found: install it (Debian: apt-get install "
                      "gnuplot-nox) or add its folder to PATH\n"),
            (RUSSIAN, "pipesurge-plot: gnuplot не найден: установите его (Debian: apt-get "
                      "install gnuplot-nox) или добавьте его папку в PATH\n"),
        ]
        for language, expected in cases:
            with self.subTest(str(language)):
                result = run([PLOT, "--out", os.path.join(self.tmp, "pictures"), self.run_folder],
                             language, PATH=empty_path)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), expected)

    def test_the_picture_labels_in_both_languages(self):
        if shutil.which("gnuplot") is None:
            self.skipTest("gnuplot is not installed")
        cases = [
            (ENGLISH, ["set xlabel 'Time, s'", "set ylabel 'Pressure, kPa'",
                       "title 'Q3: segment 100 (with the valve)'",
                       "sprintf('valve closing, %g s', closing)"], "Pictures:"),
            (RUSSIAN, ["set xlabel 'Время, с'", "set ylabel 'Давление, кПа'",
                       "title 'Q3: отрезок 100 (с задвижкой)'",
                       "sprintf('закрытие задвижки, %g с', closing)"], "Рисунки:"),
        ]
        for language, labels, report in cases:
            with self.subTest(str(language)):
                out = os.path.join(self.tmp, language.get("LANGUAGE", "en"))
                result = run([PLOT, "--close", "7.3", "--out", out, self.run_folder], language)
                self.assertSays(result, 0, "stdout", report)
                with open(os.path.join(out, "plot.gp"), encoding="utf-8") as f:
                    script = f.read()
                for label in labels:
                    self.assertIn(label, script)


class InstalledTest(Scratch):
    def test_every_program_is_installed_and_finds_its_catalogs_and_the_override_wins(self):
        prefix = os.path.join(self.tmp, "prefix")
        result = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix],
                                capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        for name in ("pipesurge", "pipesurge-batch", "pipesurge-plot", "pipesurge-report",
                     "pipesurge-segments"):
            with self.subTest(name):
                result = run([os.path.join(prefix, "bin", name), "--version"], ENGLISH)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertRegex(result.stdout.decode(), rf"^{name} \d+\.\d+\.\d+\n$")
        installed = os.path.join(prefix, "bin", "pipesurge-batch")
        self.assertTrue(os.path.exists(
            os.path.join(prefix, "share", "locale", "ru", "LC_MESSAGES", "pipesurge-tools.mo")))
        result = run([installed, "--bogus"], RUSSIAN)
        self.assertEqual(result.stderr.decode(), UsageErrorTest.RUSSIAN_TEXT)
        result = run([installed, "--bogus"], RUSSIAN, PIPESURGE_LOCALEDIR=self.tmp)
        self.assertEqual(result.stderr.decode(), UsageErrorTest.ENGLISH_TEXT)


class LeftoverTest(unittest.TestCase):
    """Every text a tool shows, one case per kind of message: a text that was never put into the
    catalog, or that the catalog leaves untranslated, shows as English prose in Russian; a text
    that is still Russian in the sources shows as Russian in English. The cases of the shared
    core's messages avoid the system's words (strerror), which stay English in both."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.scratch.cleanup)
        at = cls.at
        cls.run_folder = at("run")
        result = run([BATCH, "--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt"),
                      "--close", "5", "--rating", "2500", "--out", cls.run_folder, "--quiet"],
                     ENGLISH)
        if result.returncode != 0:
            raise AssertionError(result.stderr.decode())

        def spoilt(name, change):
            folder = at(name)
            shutil.copytree(cls.run_folder, folder)
            change(folder)
            return folder

        def rewrite(file, edit):
            def change(folder):
                path = os.path.join(folder, file)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                with open(path, "w", encoding="utf-8") as f:
                    f.write(edit(text))
            return change

        cls.cut_audar = spoilt("cut", rewrite("AUDAR.BAS", lambda t: t[:3000]))
        cls.node_altered = spoilt("node", rewrite("ENVELOPE.csv",
                                                  lambda t: t.replace("\n50,", "\n500,")))
        cls.record_cut = spoilt("record", rewrite("RUN.json", lambda t: t[:2000]))
        cls.wrong_kind = spoilt("kind", rewrite("RUN.json", lambda t: t.replace(
            '"wave_speed_m_s": ', '"wave_speed_m_s": "fast", "x": ')))
        os.mkdir(at("empty"))
        columns = ("folder,status,p100_kPa,rise_s,p200_kPa,close_s,density_kg_m3,viscosity_St,"
                   "modulus_MPa,p3_max_kPa\n")
        for name, rows in (("alike", ["a,ok,1,1,1,5,1,1,1,5", "b,ok,1,1,1,5,1,1,1,6"]),
                           ("sweep", ["a,ok,1,1,1,5,1,1,1,5", "b,ok,1,1,1,6,1,1,1,6"])):
            os.mkdir(at(name))
            with open(at(name, "SWEEP.csv"), "w") as f:
                f.write(columns + "".join(row + "\n" for row in rows))
        with open(at("opening.txt"), "w") as f:
            f.write("0 1\n1 1.5\n")
        result = run([SEGMENTS, "to-csv", EXAMPLE, at("table.csv")], ENGLISH)
        if result.returncode != 0:
            raise AssertionError(result.stderr.decode())
        with open(at("table.csv"), encoding="utf-8") as f:
            lines = f.read().split("\n")
        lines[2] = lines[2].replace(",20,", ",2x0,", 1)
        with open(at("bad_table.csv"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines))

    @classmethod
    def at(cls, *names):
        return os.path.join(cls.scratch.name, *names)

    def assertNoLeftover(self, english, russian, name):
        self.assertIsNone(CYRILLIC.search(english), f"{name}: Russian in English:\n{english}")
        self.assertRegex(russian, CYRILLIC, f"{name}: no Russian in Russian:\n{russian}")
        prose = ENGLISH_PROSE.search(russian)
        self.assertIsNone(prose, f"{name}: English in Russian:\n{russian}")

    def test_help_messages_and_the_summary_in_one_language_each(self):
        at = self.at
        answers = ["--dir", EXAMPLE, "--answers", os.path.join(EXAMPLE, "answers.txt")]
        batch_out = answers + ["--out", at("out")]
        cases = [
            ("batch help", [BATCH, "--help"], 0),
            ("plot help", [PLOT, "--help"], 0),
            ("segments help", [SEGMENTS, "--help"], 0),
            ("report help", [REPORT, "--help"], 0),
            ("a sweep's end", [BATCH] + answers + ["--sweep", "close=4,5", "--out", at("sweep2")],
             0),
            ("a segment folder not there", [BATCH, "--dir", at("nowhere")] + answers[2:], 2),
            ("the run's summary", [BATCH] + batch_out + ["--close", "5", "--rating", "2500"], 0),
            ("a table's value", [BATCH] + batch_out + ["--valve-table", at("opening.txt")], 2),
            ("a table missing", [BATCH] + batch_out + ["--supply-table", at("none.txt")], 2),
            ("settings that exclude each other",
             [BATCH] + batch_out + ["--valve-table", at("opening.txt"), "--stroke", "3"], 2),
            ("a setting's value", [BATCH] + batch_out + ["--stroke", "-1"], 2),
            ("a segment file missing", [BATCH, "--dir", at("empty"), "--answers",
                                        os.path.join(EXAMPLE, "answers.txt"), "--out", at("out")],
             1),
            ("a value without meaning", [BATCH] + batch_out + ["--viscosity", "-1"], 2),
            ("an answer too large", [BATCH] + batch_out + ["--density", "1E40"], 2),
            ("the step bound", [BATCH] + batch_out + ["--step", "0.03"], 1),
            ("a result file cut off", [PLOT, "--out", at("pictures"), self.cut_audar], 1),
            ("an envelope's node", [PLOT, "--out", at("pictures"), self.node_altered], 1),
            ("a sweep with nothing to draw", [PLOT, "--sweep", "--out", at("p"), at("alike")], 1),
            ("a table's cell", [SEGMENTS, "from-csv", at("bad_table.csv"), at("segments")], 1),
            ("no folder for the report", [REPORT], 2),
            ("no run's files", [REPORT, at("empty")], 1),
            ("a run record cut off", [REPORT, self.record_cut], 1),
            ("a run record's member", [REPORT, self.wrong_kind], 1),
        ]
        for name, args, status in cases:
            with self.subTest(name):
                shown = {}
                for language in ("en", "ru"):
                    result = run(args, ENGLISH if language == "en" else RUSSIAN)
                    self.assertEqual(result.returncode, status, result.stderr.decode())
                    shown[language] = result.stdout.decode() + result.stderr.decode()
                self.assertNoLeftover(shown["en"], shown["ru"], name)

    def test_picture_labels_in_one_language_each(self):
        if shutil.which("gnuplot") is None:
            self.skipTest("gnuplot is not installed")
        cases = [
            ("heads along the pipeline", [self.run_folder]),
            ("pressures along the pipeline", ["--pressures", self.run_folder]),
            ("a sweep", ["--sweep", self.at("sweep")]),
        ]
        for name, args in cases:
            with self.subTest(name):
                labels = {}
                for language in ("en", "ru"):
                    out = self.at(f"labels {language}")
                    result = run([PLOT, "--format", "svg", "--out", out] + args,
                                 ENGLISH if language == "en" else RUSSIAN)
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                    script = [f for f in os.listdir(out) if f.endswith(".gp")][0]
                    with open(os.path.join(out, script), encoding="utf-8") as f:
                        # The texts gnuplot draws are quoted; the rest is its language.
                        labels[language] = "\n".join(re.findall(r"'([^'\n]*)'", f.read()))
                self.assertNoLeftover(labels["en"], labels["ru"], name)


if __name__ == "__main__":
    BATCH, PLOT, SEGMENTS, REPORT, EXAMPLE, BUILD = sys.argv[1:7]
    with tempfile.TemporaryDirectory() as locales:
        if generate_locales(locales):
            GENERATED_LOCALES = locales
        outcome = unittest.main(argv=sys.argv[:1] + sys.argv[7:], exit=False).result
    sys.exit(0 if outcome.wasSuccessful() else 1)
