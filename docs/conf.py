"""Sphinx configuration of the Kelvarin manual (make docs builds it to build/docs/html).

The API reference imports the package from the build folder: run Sphinx with Debian's python3 and
PYTHONPATH=build/python (the docs target and its test do).
"""

import importlib.util
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Run by hand without PYTHONPATH: the package of the default build folder.
if importlib.util.find_spec("kelvarin") is None:
    sys.path.insert(0, str(ROOT / "build" / "python"))


def _project_version():
    # The project's one version, in the top CMakeLists.txt.
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"^project\(\s*Kelvarin\s+VERSION\s+([0-9][0-9.]*)", text, re.MULTILINE)
    if not found:
        raise RuntimeError("no project(Kelvarin VERSION x.y) line in CMakeLists.txt")
    return found.group(1)


project = "Kelvarin"
author = "The Kelvarin developers"
copyright = "The Kelvarin developers, GPL-3.0-or-later"
version = release = _project_version()

extensions = ["myst_parser", "sphinx.ext.autodoc"]
source_suffix = {".md": "markdown"}
root_doc = "index"
exclude_patterns = ["_build"]
myst_heading_anchors = 3

html_theme = "alabaster"
html_title = f"Kelvarin {release}"
html_static_path = []

nitpicky = True
autodoc_member_order = "bysource"
autodoc_typehints = "signature"
autodoc_default_options = {"members": True, "undoc-members": False}
# Types from other projects, which this manual does not document.
nitpick_ignore_regex = [
    (r"py:.*", r"(numpy|np|pandas|pd|distributed|pathlib|os|typing|collections|types)(\..*)?"),
    (r"py:.*", r"numpy\.typing\..*|npt\..*"),
    (r"py:class", r"(Path|PathLike|ndarray|NDArray|DataFrame|Any|Callable|Iterator|Sequence)"),
    # The sweep's type aliases and its plan's records, which its functions' signatures name.
    (r"py:class", r"Table|kelvarin\.sweep\.\w+\.\w+"),
    # The compiled core's classes are private bases of the documented ones.
    (r"py:.*", r"kelvarin\._core\..*"),
]


def _docstring_as_written(app, what, name, obj, options, lines):
    # The package's docstrings are plain text (|E - E0|, *args, `name`), not reStructuredText:
    # shown as written rather than read as markup.
    if any(line.strip() for line in lines):
        lines[:] = ["::", ""] + ["   " + line for line in lines] + [""]


def setup(app):
    app.connect("autodoc-process-docstring", _docstring_as_written)
