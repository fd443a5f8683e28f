"""The README's Python code and the notebook's code check under mypy --strict against the
package's types (Debian's python3-mypy), as a user's own scripts would."""

import json
import os
import pathlib
import re
import subprocess
import sys

import pytest

import kelvarin
from conftest import EXAMPLES, PROJECT

pytest.importorskip("mypy", reason="python3-mypy is missing (scripts/install-deps.sh installs it)")

# The README's snippets go on from a scene loaded before them.
PRELUDE = 'import kelvarin\n\nscene = kelvarin.Scene.load("examples/stable-cluster.kvrn")\n'


def readme_snippets():
    # The README's first script and the manual's Python tutorial.
    text = "\n".join((PROJECT / name).read_text()
                     for name in ("README.md", "docs/manual/python.md"))
    return re.findall(r"```python\n(.*?)```", text, re.DOTALL)


def notebook_code():
    book = json.loads((EXAMPLES / "kelvarin.ipynb").read_text())
    return "\n\n".join("".join(cell["source"]) for cell in book["cells"]
                       if cell["cell_type"] == "code") + "\n"


def mypy(tmp_path, sources):
    files = []
    for name, code in sources.items():
        (tmp_path / name).write_text(code)
        files.append(str(tmp_path / name))
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--config-file", str(PROJECT / "pyproject.toml"),
         "--no-incremental", "--cache-dir", "/dev/null", *files],
        capture_output=True, text=True, timeout=300, cwd=tmp_path,
        # The package these tests import, with its stub and py.typed.
        env={**os.environ, "MYPYPATH": str(pathlib.Path(kelvarin.__file__).parents[1])})


def test_the_readme_and_the_notebook_check_strictly(tmp_path):
    snippets = readme_snippets()
    assert len(snippets) >= 3
    sources = {f"readme_{k}.py": PRELUDE + code for k, code in enumerate(snippets)}
    sources["notebook.py"] = notebook_code()
    result = mypy(tmp_path, sources)
    assert result.returncode == 0, result.stdout + result.stderr
    assert f"Success: no issues found in {len(sources)} source files" in result.stdout


def test_a_wrong_use_of_a_scenes_types_is_caught(tmp_path):
    # The check sees the package's types (none of them Any): run gives RunResult, step_count an
    # int, dt and time longdoubles, path an optional str, the arrays ndarrays.
    wrong = ["steps: str = scene.run(10).steps", "count: str = scene.step_count",
             "dt: str = scene.dt", "time: str = scene.time", "path: str = scene.path",
             "positions: str = scene.positions", "present: str = scene.present",
             "frames: str = kelvarin.read_xyz('run.xyz')[0].positions"]
    result = mypy(tmp_path, {"wrong.py": PRELUDE + "\n".join(wrong) + "\n"})
    assert result.returncode == 1
    first = PRELUDE.count("\n") + 1
    for line, code in enumerate(wrong, start=first):
        assert f"wrong.py:{line}: error: Incompatible types in assignment" in result.stdout, code
    assert f"Found {len(wrong)} errors" in result.stdout
