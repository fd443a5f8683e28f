"""pip installs the project into a fresh virtual environment, offline on Debian's tools, and the
module installed there works on its own: imported from the environment (no PYTHONPATH), with the
project's version, stepping as the runner steps, with a working kelvarin-sweep.

The install builds the module again (only its target), so this runs as ctest's own entry with a
long timeout; the intermediate files go to a temporary folder, not into the source tree."""

import csv
import json
import os
import subprocess
import sys

import pytest

import kelvarin
from conftest import EXAMPLES, NEEDS_VENV_AND_PIP, PROJECT, clean_environment

pytestmark = NEEDS_VENV_AND_PIP


@pytest.fixture(scope="module")
def venv(tmp_path_factory):
    folder = tmp_path_factory.mktemp("venv")
    env = folder / "v"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", env], check=True,
                   env=clean_environment(), timeout=300)
    result = subprocess.run(
        [env / "bin" / "pip", "install", "--no-build-isolation", "--no-index", "--no-cache-dir",
         "--disable-pip-version-check", str(PROJECT)],
        cwd=folder, capture_output=True, text=True, timeout=2400,
        env=clean_environment(KELVARIN_PIP_BUILD_DIR=str(folder / "pip-build")))
    assert result.returncode == 0, result.stdout[-4000:] + result.stderr[-4000:]
    return env


def run_in(venv, code, *arguments, cwd):
    """Runs code with the environment's python, from a folder that holds no package."""
    result = subprocess.run([venv / "bin" / "python", "-c", code, *map(str, arguments)],
                            cwd=cwd, capture_output=True, text=True, timeout=300,
                            env=clean_environment())
    assert result.returncode == 0, result.stderr
    return result.stdout


def test_the_environment_imports_its_own_copy_with_the_projects_version(venv, tmp_path):
    found = json.loads(run_in(venv, (
        "import importlib.metadata, json, kelvarin, kelvarin._core, sys\n"
        "print(json.dumps({'package': kelvarin.__file__, 'core': kelvarin._core.__file__,\n"
        "                  'version': kelvarin.__version__, 'prefix': sys.prefix,\n"
        "                  'metadata': importlib.metadata.version('kelvarin')}))"), cwd=tmp_path))
    site = venv / "lib" / f"python{sys.version_info[0]}.{sys.version_info[1]}" / "site-packages"
    assert found["prefix"] == str(venv)
    assert found["package"] == str(site / "kelvarin" / "__init__.py")
    assert os.path.dirname(found["core"]) == str(site / "kelvarin")
    # The build folder's package has the version CMake wrote; the wheel's metadata agrees.
    assert found["version"] == kelvarin.__version__
    assert found["metadata"] == kelvarin.__version__
    # The types come along: the compiled core's stub and the py.typed mark.
    assert (site / "kelvarin" / "py.typed").exists() and (site / "kelvarin" / "_core.pyi").exists()


STEP = """
import sys, kelvarin
scene = kelvarin.Scene.load(sys.argv[1])
scene.step(int(sys.argv[2]), cool=sys.argv[3] == "cool")
open(sys.argv[4], "wb").write(scene.record_bytes())
"""


@pytest.mark.parametrize("scene, steps, cool", [
    ("stable-cluster", 200, False),
    ("two-groups", 150, True),
    ("easy-square", 0, False),
])
def test_the_installed_module_steps_as_the_runner(venv, tmp_path, cli, scene, steps, cool):
    start = EXAMPLES / f"{scene}.kvrn"
    result = cli("run", start, "--steps", steps, "--out", tmp_path / "runner.kvrn",
                 *(["--cool"] if cool else []))
    assert result.returncode == 0, result.stderr
    run_in(venv, STEP, start, steps, "cool" if cool else "warm", tmp_path / "module.kvrn",
           cwd=tmp_path)
    assert (tmp_path / "module.kvrn").read_bytes() == (tmp_path / "runner.kvrn").read_bytes()


def sweep_command(venv, *arguments, cwd):
    return subprocess.run([venv / "bin" / "kelvarin-sweep", *map(str, arguments)], cwd=cwd,
                          capture_output=True, text=True, timeout=300, env=clean_environment())


def test_the_installed_sweep_command_answers_help(venv, tmp_path):
    result = sweep_command(venv, "--help", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("usage: kelvarin-sweep")


def test_the_installed_sweep_command_runs_on_workers_from_the_environment(venv, tmp_path):
    # The workers are processes of their own: they too must find the installed package.
    (tmp_path / "variations.csv").write_text("C1,steps\n0.9,30\n1.1,30\n")
    result = sweep_command(venv, EXAMPLES / "stable-cluster.kvrn", "variations.csv",
                           "--out", "results.csv", "--workers", 1, "--quiet", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    with open(tmp_path / "results.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert [row["status"] for row in rows] == ["ok", "ok"]
    for row, c1 in zip(rows, ("0.9", "1.1")):
        scene = kelvarin.Scene.load(EXAMPLES / "stable-cluster.kvrn")
        scene.set_parameter("C1", c1)
        scene.step(30)
        assert row["sha256"] == scene.sha256()


def test_the_installed_sweep_command_exits_with_mains_status(venv, tmp_path):
    # A table error: main() returns a non-zero status, which the command must pass on.
    (tmp_path / "variations.csv").write_text("C1,no_such_column\n0.9,1\n")
    result = sweep_command(venv, EXAMPLES / "stable-cluster.kvrn", "variations.csv",
                           "--out", "results.csv", cwd=tmp_path)
    assert result.returncode == kelvarin.sweep.EXIT_USAGE
    assert "no_such_column" in result.stderr
    assert not (tmp_path / "results.csv").exists()
