"""Builds the Python module through the project's CMake build: only the module's target, with the
window, the runner, the tests and the benchmarks switched off; the wheel takes the extension and
the package's Python files (with the generated _version.py) from that build.

KELVARIN_PIP_BUILD_DIR names the folder for the intermediate files (default build/pip); the CMake
build inside it is kept, so a second pip install rebuilds only what changed.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
BUILD_BASE = pathlib.Path(os.environ.get("KELVARIN_PIP_BUILD_DIR") or ROOT / "build" / "pip")


def project_version():
    """The version in the top CMakeLists.txt's project() line, the project's one version."""
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"^project\(\s*\w+\s+VERSION\s+([0-9][0-9.]*)", text, re.MULTILINE)
    if not found:
        sys.exit("setup.py: no project(... VERSION x.y) in CMakeLists.txt")
    return found.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        cmake_build = BUILD_BASE / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(cmake_build),
                     "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                     "-DKELVARIN_BUILD_UI=OFF", "-DKELVARIN_BUILD_CLI=OFF",
                     "-DKELVARIN_BUILD_TESTS=OFF", "-DKELVARIN_BUILD_BENCHMARKS=OFF",
                     "-DKELVARIN_BUILD_FUZZERS=OFF", "-DKELVARIN_BUILD_PYTHON=ON"]
        if shutil.which("ninja") and not (cmake_build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(cmake_build), "--target", "kelvarin_python"],
                       check=True)

        # The extension under the name setuptools expects, the generated version beside it.
        # (The one build makes both extensions; the second extension's build finds it done.)
        built = cmake_build / "python" / "kelvarin"
        name = ext.name.rsplit(".", 1)[-1]
        cores = sorted(built.glob(f"{name}.*.so"))
        if len(cores) != 1:
            sys.exit(f"setup.py: expected one {name}*.so in {built}, found {cores}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(cores[0], target)
        shutil.copyfile(built / "_version.py", target.parent / "_version.py")

    def copy_extensions_to_source(self):
        # An editable install (pip install -e .) imports the package from python/kelvarin:
        # setuptools copies the extension there, and the generated version goes beside it.
        super().copy_extensions_to_source()
        shutil.copyfile(BUILD_BASE / "cmake" / "python" / "kelvarin" / "_version.py",
                        ROOT / "python" / "kelvarin" / "_version.py")


setup(
    version=project_version(),
    packages=["kelvarin", "kelvarin.sweep"],
    package_dir={"": "python"},
    # The types: the compiled core's stub and the mark that the package has them.
    package_data={"kelvarin": ["py.typed", "*.pyi"]},
    # The core, and the pictures and movies that the first of them loads.
    ext_modules=[Extension("kelvarin._core", sources=[]), Extension("kelvarin._render", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Everything setuptools writes stays out of the source folders.
    options={"build": {"build_base": str(BUILD_BASE)},
             "egg_info": {"egg_base": str(BUILD_BASE)}},
)
