"""kelvarin.__version__ is the one version of the project, written by the build."""

import re

import kelvarin
from conftest import PROJECT


def test_version_is_the_projects():
    # project(Kelvarin VERSION x.y[.z]) in the top CMakeLists.txt is the only place it is kept.
    text = (PROJECT / "CMakeLists.txt").read_text()
    declared = re.search(r"^project\(\s*Kelvarin\s+VERSION\s+([0-9.]+)", text, re.MULTILINE)
    assert declared, "no project(Kelvarin VERSION ...) line"
    assert kelvarin.__version__ == declared.group(1)
