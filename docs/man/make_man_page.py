#!/usr/bin/python3
"""Writes a manual page from its template and the program's own --help, so that the options it
lists are always the program's.

  make_man_page.py TEMPLATE OUTPUT -- PROGRAM [ARGUMENT...]

The template is troff with @VERSION@ and @HELP@; @HELP@ becomes the text of `PROGRAM --help`,
and, for a program whose help lists subcommands, each subcommand's --help after it. Set
KELVARIN_VERSION for @VERSION@. The page is written gzip-compressed, without a timestamp, when
OUTPUT ends in .gz.
"""

import gzip
import os
import re
import subprocess
import sys

# An item of a help list: two spaces, the option or name, then two or more spaces and what it
# does (or nothing, when the description starts on the next line).
ITEM = re.compile(r"^ {2}(\S.*?)(?: {2,}(\S.*))?$")
# A description carried over to a line of its own, indented past the items.
CONTINUED = re.compile(r"^ {4,}(\S.*)$")
# A heading of a help list: "Options:", "positional arguments:", "Subcommands:".
HEADING = re.compile(r"^([A-Za-z][A-Za-z ]*):$")


def escape(text):
    """Text as troff shows it: backslashes doubled, hyphens of options kept as hyphens, and no
    line read as a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def help_text(command):
    result = subprocess.run(command + ["--help"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} --help failed ({result.returncode}):\n{result.stdout}")
    return result.stdout


def subcommands(text):
    """The names a CLI11 help lists under "Subcommands:"."""
    names = []
    inside = False
    for line in text.splitlines():
        if line == "Subcommands:":
            inside = True
        elif inside:
            match = ITEM.match(line)
            if not match:
                break
            names.append(match.group(1).split()[0])
    return names


def troff(text):
    """The help as man paragraphs: headings as subsections, each list item as a tagged
    paragraph, every other line as running text."""
    lines = [".PP"]
    in_item = False
    after_usage = False
    for line in text.rstrip("\n").splitlines():
        heading = HEADING.match(line)
        item = ITEM.match(line)
        continued = CONTINUED.match(line)
        if not line.strip():
            lines.append(".PP")
            in_item = False
        elif heading:
            lines.append(".SS " + escape(heading.group(1)))
            in_item = False
        elif continued and in_item:
            lines.append(escape(continued.group(1)))
        elif item and not line.startswith("   "):
            lines.append(".TP")
            lines.append(".B " + escape(item.group(1)))
            if item.group(2):
                lines.append(escape(item.group(2)))
            in_item = True
        else:
            # Running text after a list, a usage line and the text after it (unless it goes on
            # indented) start a paragraph of their own.
            usage = line.lower().startswith("usage:")
            if in_item or usage or (after_usage and not line.startswith(" ")):
                lines.append(".PP")
            lines.append(escape(line.strip()))
            in_item = False
            after_usage = usage or (after_usage and line.startswith(" "))
            continue
        after_usage = False
    # Paragraph breaks next to a heading or at the end add nothing.
    cleaned = []
    for line in lines:
        if line == ".PP" and cleaned and (cleaned[-1] == ".PP" or cleaned[-1].startswith(".SS")):
            continue
        if line.startswith(".SS") and cleaned and cleaned[-1] == ".PP":
            cleaned.pop()
        cleaned.append(line)
    while cleaned and cleaned[-1] == ".PP":
        cleaned.pop()
    return "\n".join(cleaned)


def main(argv):
    if len(argv) < 5 or argv[3] != "--":
        sys.exit(__doc__)
    template, output, command = argv[1], argv[2], argv[4:]
    text = help_text(command)
    sections = [troff(text)]
    for name in subcommands(text):
        sections.append(".SH " + escape(name.upper()) + " COMMAND\n" +
                        troff(help_text(command + [name])))
    with open(template, encoding="utf-8") as source:
        page = source.read()
    if "@HELP@" not in page:
        sys.exit(f"{template} has no @HELP@")
    page = page.replace("@VERSION@", os.environ.get("KELVARIN_VERSION", ""))
    page = page.replace("@HELP@", "\n".join(sections))
    data = page.encode("utf-8")
    if output.endswith(".gz"):
        data = gzip.compress(data, compresslevel=9, mtime=0)
    with open(output, "wb") as target:
        target.write(data)


if __name__ == "__main__":
    main(sys.argv)
