#!/usr/bin/env python3
"""Finds texts a person reads that are written into the code instead of the tables.

Every text shown in a window, written into a document or printed for a person comes from the
message table (Msg) or the table of texts (Tr, src/core/text/texts.inc), so that it exists in
German, English, French and Spanish. This check fails on a string literal in src/ or python/
(the C++ of the Python module) that reads as
such a text:
  - a literal with two words of letters in a row ("cannot read", "the report"), or
  - any literal with a letter handed straight to a widget's caption (setText, setWindowTitle,
    setToolTip, setPlaceholderText, addItem(s), a QLabel, QGroupBox, QCheckBox, QRadioButton or
    QPushButton made with it).
Comments, the tables themselves, markup (a literal with a tag or an attribute), date and time
formats ("yyyy-MM-dd HH:mm") and the arguments of QCommandLineOption (the tool's help) are not
read. What must stay as it is (markup, file
patterns, keys of stored settings, the help of the command-line tool, which is its manual like
the man pages) is listed in scripts/texts-allowed.txt: a path alone allows its whole file, a
path with `: TEXT` one literal of that file (in double quotes when it ends in a blank), a path with `@ NAME` the literals inside the
braces of the definition that starts with NAME; a path may hold the wildcards * and ?. Every
entry says why. It fails as well on a row of the table that no code reads.

Usage: scripts/check-texts.py [repository]   (prints every text found, exits 1 when there is one)
"""

import fnmatch
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
ALLOWED = ROOT / "scripts" / "texts-allowed.txt"
# The programs' code, and the Python module's (its messages follow kavsoft.set_language()).
SOURCES = ("src", "python")
TABLES = {"src/core/text/texts.inc", "src/core/text/messages_table.cpp", "src/core/text/messages_de.inc",
          "src/core/text/msgid.h"}

SENTENCE = re.compile(r"[A-Za-z\u00c0-\u024f]{2,}[ ,;:'\u2019]+[A-Za-z\u00c0-\u024f]{2,}")
# A date or time format such as "yyyy-MM-dd HH:mm:ss": letters that are no words.
DATE_FORMAT = re.compile(r"[yMdHhmszAPapTZ0 .:/-]+")
# XML or HTML: a tag or an attribute.
MARKUP = re.compile(r'<[/?!A-Za-z]|[A-Za-z]=\\"')
CAPTION_SINKS = re.compile(
    r"(?:setText|setWindowTitle|setToolTip|setPlaceholderText|setStatusTip|setWhatsThis|addItems?|setTitle|"
    r"QLabel|QGroupBox|QCheckBox|QRadioButton|QPushButton|QAction|addAction|addMenu|QMenu)\s*\(\s*"
    r"(?:QStringLiteral|QString::fromUtf8|QString::fromLatin1|QLatin1String|tr)?\s*\(?\s*$")


def separator(code, i):
    """Whether the quote at i separates digits (1'000'000) rather than opening u'x' or 'x'."""
    if i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_"):
        return False
    if code[i - 1] in "uUL" and (i < 2 or not (code[i - 2].isalnum() or code[i - 2] == "_")):
        return False
    return True


def tokens(code):
    """(offset, literal text) of every string literal outside comments and character literals."""
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == 'R' and code.startswith('R"', i) and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
            d = code.index("(", i + 2)
            delim = ")" + code[i + 2:d] + '"'
            j = code.index(delim, d)
            yield i, code[d + 1:j]
            i = j + len(delim)
        elif c == '"':
            j = i + 1
            while j < n and code[j] != '"':
                j += 2 if code[j] == "\\" else 1
            yield i, code[i + 1:j]
            i = j + 1
        elif c == "'" and not separator(code, i):
            j = i + 1
            while j < n and code[j] != "'":
                j += 2 if code[j] == "\\" else 1
            i = j + 1
        else:
            i += 1


def readable(text):
    """The literal as a person would read it: escapes and placeholders out."""
    text = re.sub(r"\\[nrt]", " ", text)
    text = re.sub(r"\\u[0-9a-fA-F]{4}|\\x[0-9a-fA-F]{1,2}|\\.", "", text)
    return re.sub(r"%\d+|%[-+ 0#]*\d*(?:\.\d+)?[a-zA-Z]", " ", text)


def in_option_definition(code, at):
    """Whether the literal is an argument of QCommandLineOption(...): an option's names, value name
    and description belong to the command-line tool's help."""
    start = max(code.rfind(";", 0, at), code.rfind("{", 0, at), code.rfind("}", 0, at))
    return "QCommandLineOption(" in code[start + 1:at]


def braces_of(code, start):
    """The span from start to the end of the first balanced { } after it."""
    i = code.index("{", start)
    depth = 0
    for j in range(i, len(code)):
        if code[j] == "{":
            depth += 1
        elif code[j] == "}":
            depth -= 1
            if depth == 0:
                return i, j
    return i, len(code)


def load_allowed():
    files, literals, blocks = set(), {}, {}
    for line in ALLOWED.read_text(encoding="utf-8").splitlines():
        line = line.split("  #", 1)[0].rstrip()
        if not line or line.startswith("#"):
            continue
        if ": " in line:
            path, text = line.split(": ", 1)
            # In quotes where blanks at an end belong to it.
            if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
                text = text[1:-1]
            literals.setdefault(path, set()).add(text)
        elif " @ " in line:
            path, name = line.split(" @ ", 1)
            blocks.setdefault(path, []).append(name)
        else:
            files.add(line)
    return files, literals, blocks


def matching(table, rel):
    """The entries of {pattern: values} whose path pattern matches rel, joined."""
    out = []
    for pattern, values in table.items():
        if fnmatch.fnmatchcase(rel, pattern):
            out.extend(values)
    return out


def main():
    files, literals, blocks = load_allowed()
    faults = []
    for path in sorted(p for top in SOURCES for p in (ROOT / top).rglob("*")):
        rel = path.relative_to(ROOT).as_posix()
        if path.suffix not in (".cpp", ".h", ".inc") or rel in TABLES or any(fnmatch.fnmatchcase(rel, f) for f in files):
            continue
        code = path.read_text(encoding="utf-8")
        spans = []
        for name in matching(blocks, rel):
            for m in re.finditer(re.escape(name), code):
                spans.append(braces_of(code, m.start()))
        allowed = set(matching(literals, rel))
        for at, text in tokens(code):
            if any(a <= at <= b for a, b in spans) or text in allowed or in_option_definition(code, at):
                continue
            plain = readable(text)
            if DATE_FORMAT.fullmatch(text) or MARKUP.search(text):
                continue
            before = code[max(0, at - 80):at]
            if SENTENCE.search(plain) or (re.search(r"[A-Za-z]", plain) and CAPTION_SINKS.search(before)):
                line = code.count("\n", 0, at) + 1
                faults.append(f'{rel}:{line}: "{text}"')
    # Every row of the table is read somewhere: a row left over after its text went is noise.
    table = (ROOT / "src/core/text/texts.inc").read_text(encoding="utf-8")
    used = set()
    for path in (p for top in SOURCES for p in (ROOT / top).rglob("*")):
        if path.suffix in (".cpp", ".h") and path.name != "texts.h":
            used.update(re.findall(r"TextId::(\w+)", path.read_text(encoding="utf-8")))
    for name in re.findall(r"^KAV_TEXT\((\w+),", table, re.M):
        if name not in used:
            faults.append(f"src/core/text/texts.inc: {name} is read nowhere")
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} texts outside the tables: use Tr(TextId::...) (src/core/text/texts.inc) or "
              "Msg(MsgId::...), or allow them in scripts/texts-allowed.txt with the reason", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
