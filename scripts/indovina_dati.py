#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Makes the data of `tramuta indovina` from plain texts, through liblouis.

  scripts/indovina_dati.py [--controlla]
  scripts/indovina_dati.py --apprendimento DIR
  scripts/indovina_dati.py --meta 0|1 DIR

- tramuta/modello.cpp: the model of braille text that the guesser scores with
  (declared in tramuta/modello.h), counts of cells and of pairs of cells in
  braille made by liblouis from the learning texts of scripts/modello/ (one
  model per language and braille code);
- tests/data/indovina/*.brl: the braille of the texts of
  tests/data/indovina/testi/, as UTF-8 Unicode braille with its layout (line
  feeds, form feeds), which the accuracy test writes in every code table.
  These testing texts are never learnt from.

`cmake --build build --target modello` runs it.

With --controlla nothing is written: the script fails when the files in the
tree differ from what it would write. Needs liblouis's tables and its Python
module (Debian: liblouis-data, python3-louis) for /usr/bin/python3.
"""

import pathlib
import subprocess
import sys

import louis

ROOT = pathlib.Path(__file__).resolve().parent.parent
MODEL_TEXTS = ROOT / "scripts" / "modello"
CORPUS_TEXTS = ROOT / "tests" / "data" / "indovina" / "testi"
CORPUS_OUT = ROOT / "tests" / "data" / "indovina"
SOURCE = ROOT / "tramuta" / "modello.cpp"

# The braille codes of each language, as liblouis has them: uncontracted
# 6 dots (grade 0 or 1), contracted (grade 2), computer braille in 6 and in
# 8 dots. A form's name is the language and a letter: 1 uncontracted (0 for
# German Basisschrift), 2 contracted (2u the American EBAE), 6 and 8
# computer braille; "8b" is the 8-dot computer braille of the language's
# BRLTTY table (the text's ISO 8859-1 bytes through examples/ or data/tables/),
# whose accented letters differ from liblouis's.
STYLES = {
    "it": [("6", "it-it-comp6.utb"), ("8", "it-it-comp8.utb"), ("8b", "examples/italiano.cod")],
    "en": [
        ("1", "en-ueb-g1.ctb"),
        ("2", "en-ueb-g2.ctb"),
        ("2u", "en-us-g2.ctb"),
        ("6", "en-us-comp6.ctb"),
        ("8", "en-us-comp8.ctb"),
    ],
    "fr": [("6", "fr-bfu-comp6.utb"), ("2", "fr-bfu-g2.ctb"), ("8", "fr-bfu-comp8.utb")],
    "de": [
        ("0", "de-g0.utb"),
        ("1", "de-g1.ctb"),
        ("2", "de-g2.ctb"),
        ("6", "de-comp6.utb"),
        ("8", "de-de-comp8.ctb"),
        ("8b", "examples/tedesco.cod"),
    ],
    "es": [("1", "es-g1.ctb"), ("2", "es-g2.ctb"), ("8", "Es-Es-G0.utb"), ("8b", "data/tables/spagnolo.cod")],
    "pt": [("1", "pt-pt-g1.utb"), ("2", "pt-pt-g2.ctb"), ("8", "pt-pt-comp8.ctb"), ("8b", "data/tables/portoghese.cod")],
    "nl": [("1", "nl-NL-g0.utb"), ("8", "nl-comp8.utb"), ("8b", "data/tables/olandese.cod")],
}


def cod_cells(path):
    """The cells of a .cod table: byte code to a Unicode braille character."""
    cells = {}
    lines = (ROOT / path).read_bytes().split(b"\n")[1:]
    for line in lines:
        fields = line.split()
        if len(fields) >= 2 and fields[0].isdigit() and fields[1].isdigit():
            mask = 0
            for d in fields[1].decode():
                mask |= 1 << (int(d) - 1)
            cells[int(fields[0])] = chr(0x2800 + mask)
    return cells


# The code page of a .cod table's bytes.
CODE_PAGE = {"data/tables/olandese.cod": "iso8859-15"}

def translate(text, table):
    if table.endswith(".cod"):
        cells = cod_cells(table)
        out = ""
        for ch in text:
            b = ch.encode(CODE_PAGE.get(table, "latin-1"))[0]
            if b != 32 and b not in cells:
                raise SystemExit(f"{table}: no cell for {ch!r}")
            out += "\u2800" if b == 32 else cells[b]
        return out
    # A character the table does not define comes out as liblouis writes
    # it, an escape in braille, as in any file liblouis makes.
    return louis.translateString(["unicode.dis", table], text)

# Characters that some of the tables above do not define, as plain text.
PLAIN = {"€": "EUR", "„": '"', "“": '"', "”": '"', "’": "'", "–": "-", "…": "...", "œ": "oe"}

WIDTH = 40  # cells per line
LINES = 25  # lines per page

# Symbols of the model: cells 0 to 255 (bit k-1 for dot k; 0 the blank),
# then the layout bytes. Keep in step with tramuta/riconosci.cpp.
SYM_LF, SYM_CR, SYM_FF, SYM_CTRL, SYM_ZERO = 256, 257, 258, 259, 260
SYMBOLS = 261


def braille_lines(text, table):
    """The text in braille, wrapped at WIDTH cells, a blank line between
    paragraphs. Each line is a string of Unicode braille."""
    for k, v in PLAIN.items():
        text = text.replace(k, v)
    out = []
    for para in text.split("\n"):
        if not para.strip():
            continue
        cells = translate(para, table)
        bad = [c for c in cells if not 0x2800 <= ord(c) <= 0x28FF]
        if bad:
            raise SystemExit(f"{table}: no braille for {bad!r}")
        line = ""
        for word in cells.split("\u2800"):
            if not word:
                continue
            while len(word) > WIDTH:  # a word longer than a line is cut
                if line:
                    out.append(line)
                    line = ""
                out.append(word[:WIDTH])
                word = word[WIDTH:]
            if line and len(line) + 1 + len(word) > WIDTH:
                out.append(line)
                line = ""
            line = word if not line else line + "\u2800" + word
        if line:
            out.append(line)
        out.append("")
    while out and out[-1] == "":
        out.pop()
    return out


def layout(lines, crlf):
    """The lines as a print file's text: line ends, a form feed after every
    page of LINES lines and at the end."""
    eol = "\r\n" if crlf else "\n"
    pages = [lines[i : i + LINES] for i in range(0, len(lines), LINES)]
    return "".join(eol.join(p) + eol + "\f" for p in pages)


def symbols(s):
    for ch in s:
        c = ord(ch)
        if 0x2800 <= c <= 0x28FF:
            yield c - 0x2800
        elif ch == "\n":
            yield SYM_LF
        elif ch == "\r":
            yield SYM_CR
        elif ch == "\f":
            yield SYM_FF
        elif ch == " ":
            yield 0
        else:
            raise SystemExit(f"unexpected character {ch!r}")


def learning_texts():
    """The learning texts by name: those of scripts/modello/ and the samples
    of examples/ whose text is known."""
    texts = {f.stem: f.read_text(encoding="utf-8") for f in sorted(MODEL_TEXTS.glob("*.txt"))}
    dante = (ROOT / "examples" / "dante-it.bra").read_bytes().decode("latin-1")
    texts["it-dante"] = dante.replace("\r", "").replace("\f", "")
    return texts


def half(text, n):
    """Every other paragraph of the text (each line is one), from the n-th."""
    paragraphs = [p for p in text.split("\n") if p.strip()]
    return "\n\n".join(paragraphs[n::2]) + "\n"


def model_sources(n=None):
    """Texts per language; with n, half n of each (half())."""
    texts = {}
    for stem, text in learning_texts().items():
        texts.setdefault(stem.split("-")[0], []).append(text if n is None else half(text, n))
    return texts


def learn(n=None):
    models = []
    for lang, texts in model_sources(n).items():
        for style, table in STYLES[lang]:
            uni = [0] * SYMBOLS
            pairs = {}
            for text in texts:
                lines = braille_lines(text, table)
                for crlf in (True, False):
                    seq = list(symbols(layout(lines, crlf)))
                    for s in seq:
                        uni[s] += 1
                    for a, b in zip(seq, seq[1:]):
                        pairs[(a, b)] = pairs.get((a, b), 0) + 1
            models.append((f"{lang}{style}", table, uni, pairs))
    return models


def source(models):
    out = [
        "// Generated by scripts/indovina_dati.py (cmake --build build --target modello): do not edit.",
        "// SPDX-License-Identifier: LGPL-2.1-or-later",
        "// The models of tramuta/modello.h, learnt from the texts of scripts/modello/",
        "// and examples/dante-it.bra, put into braille by liblouis.",
        '#include "tramuta/modello.h"',
        "",
        "namespace tramuta::modello {",
        "",
        "namespace {",
        "",
    ]
    for name, table, uni, pairs in models:
        source = table if table.endswith(".cod") else "liblouis " + table
        out.append(f"// {name}: {source}")
        out.append(f"constexpr std::uint32_t {name}_symbols[symbols] = {{")
        row = [str(v) for v in uni]
        for i in range(0, len(row), 16):
            out.append("    " + ", ".join(row[i : i + 16]) + ",")
        out.append("};")
        out.append(f"constexpr pair {name}_pairs[] = {{")
        items = sorted(pairs.items())
        for i in range(0, len(items), 6):
            out.append(
                "    " + " ".join(f"{{{a}, {b}, {c}}}," for (a, b), c in items[i : i + 6])
            )
        out.append("};")
        out.append("")
    out.append("constexpr model all[] = {")
    for name, _, _, pairs in models:
        out.append(f'    {{"{name}", {name}_symbols, {name}_pairs, {len(pairs)}}},')
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("std::span<const model> models() { return all; }")
    out.append("")
    out.append("}  // namespace tramuta::modello")
    return "\n".join(out) + "\n"


def corpus(folder=CORPUS_TEXTS):
    return corpus_of({f.stem: f.read_text(encoding="utf-8") for f in sorted(folder.glob("*.txt"))})


def corpus_of(texts):
    """The braille of each text (by name) in every form of its language, in
    the corpus's shape."""
    files = {}
    for stem, text in texts.items():
        lang = stem.split("-")[0]
        for i, (style, table) in enumerate(STYLES[lang]):
            name = f"{stem}-{lang}{style}.brl"
            crlf = (len(files) + i) % 2 == 0
            files[name] = layout(braille_lines(text, table), crlf)
    return files


def formatted_source(models):
    """The source of the models, formatted as every source file of the tree."""
    return subprocess.run(
        ["clang-format", f"--assume-filename={SOURCE}"],
        input=source(models),
        capture_output=True,
        text=True,
        check=True,
    ).stdout


def learn_name(name):
    """it-it6.brl as it-learn-it6.brl: a learning text in the corpus."""
    return name.replace(f"{name[:2]}-", f"{name[:2]}-learn-", 1)


def main():
    # With --apprendimento DIR, the braille of the learning texts is written
    # into DIR in the corpus's shape, for setting the guesser's thresholds on
    # texts the accuracy is not measured on; nothing else is written.
    if sys.argv[1:2] == ["--apprendimento"]:
        out = pathlib.Path(sys.argv[2])
        out.mkdir(parents=True, exist_ok=True)
        for name, text in corpus(MODEL_TEXTS).items():
            (out / learn_name(name)).write_bytes(text.encode("utf-8"))
        return 0
    # With --meta N DIR, a check on texts the models have not seen: DIR/modello.cpp
    # holds models learnt from half N of the paragraphs of each learning text
    # (every other one, from the N-th), DIR/*.brl the braille of the other
    # half in the corpus's shape and DIR/testi/ its plain text; a build with
    # -DTRAMUTEX_INDOVINA_MODELLO=DIR/modello.cpp scores with those models.
    if sys.argv[1:2] == ["--meta"] and sys.argv[2:3] in (["0"], ["1"]) and len(sys.argv) == 4:
        n = int(sys.argv[2])
        out = pathlib.Path(sys.argv[3])
        (out / "testi").mkdir(parents=True, exist_ok=True)
        (out / "modello.cpp").write_text(formatted_source(learn(n)), encoding="utf-8")
        other = {stem: half(text, 1 - n) for stem, text in learning_texts().items()}
        for name, text in corpus_of(other).items():
            (out / learn_name(name)).write_bytes(text.encode("utf-8"))
        for stem, text in other.items():
            (out / "testi" / f"{stem}.txt").write_text(text, encoding="utf-8")
        return 0
    check = "--controlla" in sys.argv[1:]
    wanted = {SOURCE: formatted_source(learn())}
    for name, text in corpus().items():
        wanted[CORPUS_OUT / name] = text
    stale = [p for p in CORPUS_OUT.glob("*.brl") if p not in wanted]
    differ = []
    for path, text in wanted.items():
        data = text.encode("utf-8")
        if not path.exists() or path.read_bytes() != data:
            differ.append(path)
            if not check:
                path.write_bytes(data)
    if not check:
        for p in stale:
            p.unlink()
    if check and (differ or stale):
        for p in differ + stale:
            print(f"differs from what the script makes: {p.relative_to(ROOT)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
