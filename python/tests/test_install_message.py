"""cmake --install (make install) says where the Python package went and, when the configured
python3 does not look there, what to set so that it does; a prefix it reads is said to be found."""

import os
import pathlib
import subprocess
import sys

import pytest

# ctest runs the module's tests from <build>/python.
BUILD = pathlib.Path.cwd().parent


@pytest.fixture
def install(tmp_path):
    if not (BUILD / "cmake_install.cmake").exists():
        pytest.skip("not run from a build folder's python folder")

    def run(prefix, home):
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("PYTHONPATH", "DESTDIR", "PYTHONUSERBASE")}
        environment["HOME"] = str(home)
        result = subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)],
                                capture_output=True, text=True, timeout=300, env=environment)
        assert result.returncode == 0, result.stdout[-2000:] + result.stderr[-2000:]
        return result.stdout

    return run


def test_a_prefix_python_does_not_read_is_named_with_the_pythonpath_to_set(install, tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    prefix = tmp_path / "opt"
    output = install(prefix, home)
    folder = prefix / "lib" / f"python{sys.version_info[0]}.{sys.version_info[1]}" / "dist-packages"
    assert (folder / "kelvarin" / "__init__.py").exists()
    assert f"The Python module kelvarin is in {folder}/kelvarin, where" in output
    assert f"export PYTHONPATH={folder}" in output
    # What it says to set works.
    found = subprocess.run(["/usr/bin/python3", "-c", "import kelvarin; print(kelvarin.__file__)"],
                           capture_output=True, text=True, timeout=120, cwd=tmp_path,
                           env={**os.environ, "PYTHONPATH": str(folder)})
    assert found.stdout.strip() == str(folder / "kelvarin" / "__init__.py"), found.stderr


def test_the_users_own_prefix_is_said_to_be_found(install, tmp_path):
    home = tmp_path / "home"
    home.mkdir()
    output = install(home / ".local", home)
    folder = home / ".local" / "lib" / f"python{sys.version_info[0]}.{sys.version_info[1]}" / "site-packages"
    assert (f"The Python module kelvarin is in {folder}/kelvarin: /usr/bin/python3 finds it "
            "there") in output
    assert "PYTHONPATH" not in output
