"""Every text marked for translation in the sources is translated in every catalog given (an
entry without a translation or marked fuzzy counts as missing), and no catalog holds a text the
sources no longer show (a text changed in the source leaves its old translation behind).

check_catalogs.py XGETTEXT MSGCMP SOURCE_FOLDER CATALOG.po...
"""
import pathlib
import subprocess
import sys
import tempfile

KEYWORDS = ["Localized", "LocalizedFormat", "LocalizedFormatString", "Translatable"]


def main():
    xgettext, msgcmp, source_folder, *catalogs = sys.argv[1:]
    sources = sorted(str(path) for path in pathlib.Path(source_folder).rglob("*")
                     if path.suffix in (".cc", ".h") and not path.stem.endswith("_test"))
    with tempfile.TemporaryDirectory() as scratch:
        template = pathlib.Path(scratch) / "texts.pot"
        subprocess.run([xgettext, "--language=C++", "--from-code=UTF-8", "--no-location", "-k"]
                       + [f"--keyword={keyword}" for keyword in KEYWORDS]
                       + ["-o", str(template)] + sources, check=True)
        if not template.exists():
            sys.exit("no text in the sources is marked for translation: is the keyword list right?")
        failed = False
        for catalog in catalogs:
            # Untranslated and fuzzy entries count as missing.
            result = subprocess.run([msgcmp, catalog, str(template)])
            if result.returncode != 0:
                print(f"{catalog}: texts above are not translated (or the catalog is broken)")
                failed = True
            result = subprocess.run([msgcmp, "--use-untranslated", str(template), catalog])
            if result.returncode != 0:
                print(f"{catalog}: texts above are no longer in the sources: remove them")
                failed = True
        sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
