"""The manual page writer: a program's --help, its subcommands' too, becomes a page man reads
without warnings and that shows every line of the help as it stands."""

import gzip
import os
import subprocess
import sys
from pathlib import Path

import pytest

WRITER = Path(__file__).resolve().parents[2] / "docs" / "man" / "make_man_page.py"

TEMPLATE = """.TH FAKE 1 "" "Fake @VERSION@" "User Commands"
.SH NAME
fake \\- a program for the test
@HELP@
.SH SEE ALSO
nothing
"""

# What the fake program prints for each first argument.
HELPS = {
    "--help": """A fake runner
Usage: fake [OPTIONS] SUBCOMMAND

Options:
  -h,--help                   Print this help message and exit

Subcommands:
  go                          Go somewhere
  stay                        Stay here
""",
    "go": """Go somewhere
Usage: fake go [OPTIONS] [place]

Options:
  --far D                     How far, in a long description that the program's help
                              carries on to a second line
  --path P                    A folder such as C:\\temp or \\\\server
.dotted text that troff would read as a request
'quoted text that troff would read as a request too
""",
    "stay": """Stay here
Usage: fake stay [OPTIONS]

Options:
  --long-option-without-room
                       described on the next line
""",
}


def fake_program(folder, fails=False):
    script = folder / "fake"
    script.write_text(
        "#!/usr/bin/python3\nimport sys\n"
        f"helps = {HELPS!r}\n"
        f"if {fails!r}:\n    print('broken'); sys.exit(3)\n"
        "print(helps[sys.argv[1]], end='')\n")
    script.chmod(0o755)
    return script


def write_page(folder, template=TEMPLATE, fails=False, name="fake.1.gz"):
    (folder / "fake.1.in").write_text(template)
    return subprocess.run(
        [sys.executable, str(WRITER), str(folder / "fake.1.in"), str(folder / name), "--",
         str(fake_program(folder, fails))],
        capture_output=True, text=True, env={**os.environ, "KELVARIN_VERSION": "9.8"})


def rendered(page):
    result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", str(page)],
                            capture_output=True, text=True,
                            env={**os.environ, "MANWIDTH": "200", "LC_ALL": "C.UTF-8"})
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    # man sets hyphens and minus signs as their own characters.
    return result.stdout.replace("\u2010", "-").replace("\u2212", "-")


def test_every_line_of_every_help_reaches_the_page(tmp_path):
    result = write_page(tmp_path)
    assert result.returncode == 0, result.stderr
    text = rendered(tmp_path / "fake.1.gz")
    for expected in ["Fake 9.8", "GO COMMAND", "STAY COMMAND", "--far D", "--path P",
                     "--long-option-without-room", "described on the next line",
                     r"C:\temp or \\server", ".dotted text that troff would read as a request",
                     "'quoted text that troff would read as a request too",
                     "carries on to a second line", "Usage: fake go [OPTIONS] [place]",
                     "SEE ALSO"]:
        assert expected in text
    # The subcommands come in the order the help lists them, after the program's own help.
    assert text.index("Subcommands") < text.index("GO COMMAND") < text.index("STAY COMMAND")


def test_the_page_is_compressed_without_a_timestamp_and_the_same_each_time(tmp_path):
    assert write_page(tmp_path).returncode == 0
    first = (tmp_path / "fake.1.gz").read_bytes()
    assert first[4:8] == b"\0\0\0\0"  # gzip's modification time
    assert gzip.decompress(first).startswith(b".TH FAKE 1")
    assert write_page(tmp_path).returncode == 0
    assert (tmp_path / "fake.1.gz").read_bytes() == first


def test_an_uncompressed_name_gives_plain_troff(tmp_path):
    assert write_page(tmp_path, name="fake.1").returncode == 0
    assert (tmp_path / "fake.1").read_text().startswith(".TH FAKE 1")


@pytest.mark.parametrize("template, fails, message", [
    (TEMPLATE, True, "--help failed (3):\nbroken"),
    (TEMPLATE.replace("@HELP@", ""), False, "has no @HELP@"),
])
def test_a_page_that_cannot_be_made_stops_the_build(tmp_path, template, fails, message):
    result = write_page(tmp_path, template=template, fails=fails)
    assert result.returncode != 0
    assert message in result.stderr
    assert not (tmp_path / "fake.1.gz").exists()
