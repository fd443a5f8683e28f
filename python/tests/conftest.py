"""Shared helpers: scenes built through the module's own setters, the runner's path."""

import importlib.util
import os
import pathlib
import subprocess

import numpy as np
import pytest

import kelvarin

PROJECT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = PROJECT / "examples"

# The tests that install the package into a virtual environment need Debian's venv and pip.
NEEDS_VENV_AND_PIP = pytest.mark.skipif(
    importlib.util.find_spec("ensurepip") is None or importlib.util.find_spec("pip") is None,
    reason="python3-venv or python3-pip is missing (scripts/install-deps.sh installs them)")


def clean_environment(**extra):
    """The test's environment without anything that would find the build folder's package."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("PYTHONPATH", "PYTHONHOME", "PYTHONUSERBASE", "VIRTUAL_ENV")}
    environment.update(extra)
    return environment

# A's, B's, ... of one group, as the runner's tests use them.
SQUARE = ["1", "2.718", "5", "10", "20", "30"]
OTHER_GROUPS = [["0.7", "2.5", "4.5", "9", "18", "27"], ["1.3", "3", "6", "11", "22", "33"]]


def set_group(scene, group, values):
    params = scene.params.copy()
    params[group - 1] = [kelvarin.extended(v) for v in values]
    scene.params = params


def random_scene(seed, count, equal_groups=True, spread=3.0, dt="0.001"):
    """`count` taons in random slots of all three groups, placed through the setters."""
    rng = np.random.default_rng(seed)
    scene = kelvarin.Scene()
    scene.dt = dt
    for group in (1, 2, 3):
        set_group(scene, group, SQUARE if equal_groups or group == 1 else OTHER_GROUPS[group - 2])
    present = np.zeros(kelvarin.MAX_TAONS, dtype=bool)
    present[rng.choice(kelvarin.MAX_TAONS, size=count, replace=False)] = True
    scene.present = present
    scene.positions = spread * (rng.random((100, 3)) - 0.5)
    scene.velocities = 0.1 * (rng.random((100, 3)) - 0.5)
    return scene


def colliding_scene():
    """Two taons heading straight for each other with no force between them: step 5 puts
    them both at the origin."""
    scene = kelvarin.Scene()
    scene.dt = "0.25"
    for group in (1, 2, 3):
        set_group(scene, group, SQUARE)
    scene.set_parameter("A1", 0)
    present = np.zeros(100, dtype=bool)
    present[:2] = True
    scene.present = present
    positions = np.zeros((100, 3), dtype=np.longdouble)
    velocities = np.zeros((100, 3), dtype=np.longdouble)
    positions[0, 0], positions[1, 0] = -1, 1
    velocities[0, 0], velocities[1, 0] = 1, -1
    scene.positions = positions
    scene.velocities = velocities
    return scene


@pytest.fixture(scope="session")
def cli():
    """Runs the built kelvarin-cli: cli(arguments...) -> CompletedProcess."""
    path = os.environ.get("KELVARIN_CLI")
    if not path:
        pytest.skip("KELVARIN_CLI names no built kelvarin-cli")

    def run(*arguments):
        return subprocess.run([path, *map(str, arguments)], capture_output=True, text=True,
                              timeout=120)

    return run


def bits(array):
    """The ten bytes of each longdouble, as an (n, 10) uint8 array."""
    raw = np.ascontiguousarray(array, dtype=np.longdouble).reshape(-1).view(np.uint8)
    return raw.reshape(-1, 16)[:, :10]
