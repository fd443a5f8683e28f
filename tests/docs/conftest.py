"""Where the sources, the manual and the built programs are, from the test's environment."""

import os
import pathlib
import re

SOURCE = pathlib.Path(os.environ.get("KELVARIN_SOURCE",
                                     pathlib.Path(__file__).resolve().parents[2]))
DOCS = SOURCE / "docs"
CLI = os.environ.get("KELVARIN_CLI")
PROGRAM = os.environ.get("KELVARIN_PROGRAM")


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    found = re.search(r"^project\(\s*Kelvarin\s+VERSION\s+([0-9][0-9.]*)", text, re.MULTILINE)
    assert found, "no project(Kelvarin VERSION ...) line in CMakeLists.txt"
    return found.group(1)


def project_licence():
    text = (SOURCE / "CMakeLists.txt").read_text()
    found = re.search(r'^set\(KELVARIN_LICENSE "([^"]+)"\)', text, re.MULTILINE)
    assert found, "no set(KELVARIN_LICENSE ...) line in CMakeLists.txt"
    return found.group(1)
