"""Every text marked for translation in the sources is translated in every catalog given (an
entry without a translation or marked fuzzy counts as missing), and no catalog holds a text the
sources no longer show (a text changed in the source leaves its old translation behind). A message
of the shared core, CoreMessage("English", "Russian"), is translated in the Russian catalog as the
Russian of its source, byte for byte: the tools say it as the console program does.

check_catalogs.py XGETTEXT MSGCMP SOURCE_FOLDER CATALOG.po...
"""
import pathlib
import re
import subprocess
import sys
import tempfile

KEYWORDS = ["Localized", "LocalizedFormat", "LocalizedFormatString", "Translatable", "CoreMessage"]
ESCAPE = re.compile(r'\\(.)')
ESCAPED = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}


def entries(po_text):
    """(msgid, second) of each entry: second is msgid_plural where there is one, else msgstr."""
    found, fields, key = [], {}, None
    for line in po_text.splitlines() + [""]:
        line = line.strip()
        if line.startswith('"') and key:
            fields[key] += ESCAPE.sub(lambda m: ESCAPED.get(m.group(1), m.group(1)), line[1:-1])
            continue
        word, _, rest = line.partition(" ")
        if word in ("msgid", "msgid_plural", "msgstr", "msgstr[0]"):
            if word == "msgid" and "msgid" in fields:
                found.append(fields)
                fields = {}
            key = word
            fields[key] = ""
            if rest.startswith('"'):
                fields[key] += ESCAPE.sub(lambda m: ESCAPED.get(m.group(1), m.group(1)), rest[1:-1])
        elif not line.startswith('"'):
            key = None
    if "msgid" in fields:
        found.append(fields)
    return found


def check_core_messages(xgettext, sources, catalog, scratch):
    pairs = pathlib.Path(scratch) / "core.pot"
    subprocess.run([xgettext, "--language=C++", "--from-code=UTF-8", "--no-location", "-k",
                    "--keyword=CoreMessage:1,2", "-o", str(pairs)] + sources, check=True)
    translated = {e["msgid"]: e.get("msgstr", "") for e in entries(
        pathlib.Path(catalog).read_text(encoding="utf-8"))}
    failed = False
    for entry in entries(pairs.read_text(encoding="utf-8")):
        if not entry["msgid"]:
            continue
        russian = entry.get("msgid_plural")
        if translated.get(entry["msgid"]) != russian:
            print(f"{catalog}: the core's message {entry['msgid']!r} must be translated as its "
                  f"source's Russian {russian!r}, not {translated.get(entry['msgid'])!r}")
            failed = True
    return failed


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
            if pathlib.Path(catalog).stem == "ru":
                failed |= check_core_messages(xgettext, sources, catalog, scratch)
        sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
