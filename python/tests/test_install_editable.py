"""pip install -e . into a virtual environment, offline on Debian's tools: the environment imports
the package from its source folder, with the generated version, the compiled core and the types,
and sees an edit of a Python file without another install.

The install runs on a copy of the project (an editable install writes the extension and the
version file into the package's source folder), so the working tree stays as it is."""

import json
import os
import shutil
import subprocess
import sys

import pytest

import kelvarin
from conftest import EXAMPLES, NEEDS_VENV_AND_PIP, PROJECT, clean_environment

pytestmark = NEEDS_VENV_AND_PIP


@pytest.fixture(scope="module")
def editable(tmp_path_factory):
    folder = tmp_path_factory.mktemp("editable")
    source = folder / "kelvarin"
    shutil.copytree(PROJECT, source, symlinks=True,
                    ignore=shutil.ignore_patterns(".git", "build", "build-*", "_version.py",
                                                  "_core.*.so", "_render.*.so", ".mypy_cache",
                                                  "__pycache__"))
    env = folder / "v"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", env], check=True,
                   env=clean_environment(), timeout=300)
    result = subprocess.run(
        [env / "bin" / "pip", "install", "--no-build-isolation", "--no-index", "--no-cache-dir",
         "--disable-pip-version-check", "-e", "."],
        cwd=source, capture_output=True, text=True, timeout=2400,
        env=clean_environment(KELVARIN_PIP_BUILD_DIR=str(folder / "pip-build")))
    assert result.returncode == 0, result.stdout[-4000:] + result.stderr[-4000:]
    return env, source


def run_in(env, code, *arguments, cwd):
    result = subprocess.run([env / "bin" / "python", "-c", code, *map(str, arguments)],
                            cwd=cwd, capture_output=True, text=True, timeout=300,
                            env=clean_environment())
    assert result.returncode == 0, result.stderr
    return result.stdout


def test_the_environment_imports_the_source_folder_with_version_core_and_types(editable,
                                                                                tmp_path):
    env, source = editable
    found = json.loads(run_in(env, (
        "import importlib.metadata, json, kelvarin, kelvarin._core, sys\n"
        "print(json.dumps({'package': kelvarin.__file__, 'core': kelvarin._core.__file__,\n"
        "                  'version': kelvarin.__version__, 'prefix': sys.prefix,\n"
        "                  'metadata': importlib.metadata.version('kelvarin')}))"),
        cwd=tmp_path))
    package = source / "python" / "kelvarin"
    assert found["prefix"] == str(env)
    assert found["package"] == str(package / "__init__.py")
    assert os.path.dirname(found["core"]) == str(package)
    assert found["version"] == found["metadata"] == kelvarin.__version__
    assert (package / "py.typed").exists() and (package / "_core.pyi").exists()


def test_the_editable_module_steps_as_the_build_folders(editable, tmp_path):
    env, _ = editable
    start = EXAMPLES / "stable-cluster.kvrn"
    run_in(env, ("import sys, kelvarin\n"
                 "s = kelvarin.Scene.load(sys.argv[1]); s.step(50)\n"
                 "open(sys.argv[2], 'wb').write(s.record_bytes())"),
           start, tmp_path / "after.kvrn", cwd=tmp_path)
    scene = kelvarin.Scene.load(start)
    scene.step(50)
    assert (tmp_path / "after.kvrn").read_bytes() == scene.record_bytes()


def test_an_edit_of_the_source_is_seen_without_another_install(editable, tmp_path):
    env, source = editable
    errors = source / "python" / "kelvarin" / "_errors.py"
    original = errors.read_text()
    try:
        errors.write_text(original + "\nEDITED_HERE = 1\n")
        assert run_in(env, "import kelvarin._errors as e; print(e.EDITED_HERE)",
                      cwd=tmp_path).strip() == "1"
    finally:
        errors.write_text(original)


def test_the_notebook_runs_in_a_kernel_of_the_environment(editable, tmp_path):
    # As the README says: the environment's own kernel, then the notebook run in it.
    env, _ = editable
    jupyter = clean_environment(JUPYTER_DATA_DIR=str(tmp_path / "jupyter"),
                                PYDEVD_DISABLE_FILE_VALIDATION="1")
    subprocess.run([env / "bin" / "python", "-m", "ipykernel", "install", "--user",
                    "--name", "kelvarin-venv", "--display-name", "Python (kelvarin venv)"],
                   check=True, capture_output=True, timeout=120, env=jupyter)
    work = tmp_path / "examples"
    shutil.copytree(EXAMPLES, work)
    run = ("import json, sys, nbformat\n"
           "from nbclient import NotebookClient\n"
           "book = nbformat.read('kelvarin.ipynb', as_version=4)\n"
           "NotebookClient(book, kernel_name='kelvarin-venv', timeout=600,\n"
           "               resources={'metadata': {'path': '.'}}).execute()\n"
           "first = next(c for c in book.cells if c.cell_type == 'code')\n"
           "print(json.dumps(''.join(o.get('text', '') for o in first.outputs)))")
    result = subprocess.run(["/usr/bin/python3", "-c", run], cwd=work, capture_output=True,
                            text=True, timeout=900, env=jupyter)
    assert result.returncode == 0, result.stderr[-4000:]
    first = json.loads(result.stdout.strip().splitlines()[-1])
    assert f"python: {env / 'bin' / 'python'}" in first
    assert f"from {editable[1] / 'python' / 'kelvarin' / '__init__.py'}" in first
