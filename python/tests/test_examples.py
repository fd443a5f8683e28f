"""The example commentaries and the Python tutorial's run example say what the runs really do."""

import contextlib
import io
import re
import shutil

import numpy as np
import pytest

import kelvarin
from conftest import EXAMPLES, PROJECT

TETRAHEDRON = slice(50, 54)  # slots 51-54, group 2
LIME = slice(0, 13)  # slots 1-13, group 1


def distances_from_mean(scene):
    present = np.array(scene.present)
    positions = np.array(scene.positions, dtype=float)
    centre = positions[present].mean(axis=0)
    distances = np.linalg.norm(positions - centre, axis=1)
    distances[~present] = 0.0
    return distances


def commentary_says(name, *claims):
    text = (EXAMPLES / f"{name}..txt").read_text()
    for claim in claims:
        assert claim in text


def total(scene):
    return float(scene.diagnostics()["total"])


def test_two_groups_commentary():
    commentary_says("two-groups", "from -74 to about -63 by step 10000",
                    "wanders between -69 and -61",
                    "Near step 82000 it jumps, to about 0 by step 85500",
                    "At step 87483 the lime taon in slot 7 is the first to pass 6",
                    "lime taons 12 and 10 follow it out, "
                    "by step 100000 six taons are farther than 6")
    scene = kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn")
    assert total(scene) == pytest.approx(-74, abs=0.5)
    scene.step(10_000, threads=1)
    assert total(scene) == pytest.approx(-63, abs=0.5)

    looks = []

    def look(s):
        positions = np.array(s.positions, dtype=float)
        tetrahedron = positions[TETRAHEDRON]
        edges = [np.linalg.norm(a - b) for i, a in enumerate(tetrahedron)
                 for b in tetrahedron[i + 1:]]
        lime_mean = positions[LIME].mean(axis=0)
        looks.append((total(s), min(edges), max(edges),
                      np.linalg.norm(tetrahedron.mean(axis=0) - lime_mean),
                      np.linalg.norm(positions[LIME] - lime_mean, axis=1).max()))

    # Until step 80000 no taon passes 6, the energy wanders and the tetrahedron holds.
    result = scene.run(70_000, every=100, escape=6, callback=look, threads=1)
    assert result == (70_000, "completed")
    energies, shortest, longest, apart, spread = map(np.array, zip(*looks))
    assert -69 < energies.min() and energies.max() < -61
    assert 0.5 < shortest.min() and longest.max() < 0.7
    # The icosahedron's corners sat at 0.95; from step 20000 the swarm is wider and the
    # tetrahedron lies inside it.
    after_20000 = slice(100, None)
    assert spread[after_20000].min() > 2.5
    assert (apart[after_20000] < spread[after_20000]).all()

    scene.step(2000, threads=1)
    assert total(scene) < -61  # step 82000: the jump has not come yet
    scene.step(3500, threads=1)
    assert total(scene) == pytest.approx(0, abs=2)  # step 85500

    # The escape at step 87483 exactly: one step earlier every taon is within 6.
    result = scene.run(87_482 - 85_500, every=1, escape=6, threads=1)
    assert result == (87_482 - 85_500, "completed")
    assert distances_from_mean(scene).max() <= 6
    result = scene.run(1, every=1, escape=6, threads=1)
    assert result == (1, "escape")
    distances = distances_from_mean(scene)
    assert distances.argmax() + 1 == 7 and distances.max() > 6

    scene.step(100_000 - 87_483, threads=1)
    assert scene.step_count == 100_000
    farther = set(np.flatnonzero(distances_from_mean(scene) > 6) + 1)
    assert len(farther) == 6 and {7, 10, 12} <= farther
    # From here taon 7 moves in a straight line.
    velocity = np.array(scene.velocities[6], dtype=float)
    scene.step(10_000, threads=1)
    assert np.allclose(np.array(scene.velocities[6], dtype=float), velocity, atol=1e-2)


def test_stable_cluster_commentary():
    commentary_says("stable-cluster", "turns once in about 12.6 time units",
                    "stays between -44.34 and -44.32 (within 0.03 % of its start",
                    "the momentum stays zero")
    scene = kelvarin.Scene.load(EXAMPLES / "stable-cluster.kvrn")
    looks = []

    def look(s):
        d = s.diagnostics()
        looks.append((float(d["total"]),
                      max(abs(float(d[k])) for k in ("momentum_x", "momentum_y", "momentum_z")),
                      distances_from_mean(s).max()))

    start = total(scene)
    # One turn takes 2 pi / 0.5 time units: run half of it and see the corner on the far side.
    corner = np.array(scene.positions[1, :2], dtype=float)
    result = scene.run(6_300, every=100, callback=look, threads=1)
    assert result == (6_300, "completed")
    turned = np.array(scene.positions[1, :2], dtype=float)
    cosine = corner @ turned / np.linalg.norm(corner) / np.linalg.norm(turned)
    assert cosine < -0.99
    scene.run(13_700, every=100, callback=look, threads=1)
    energies, momenta, farthest = map(np.array, zip(*looks))
    assert -44.34 < energies.min() and energies.max() < -44.32
    assert np.abs(energies - start).max() < 3e-4 * abs(start)
    assert momenta.max() < 1e-15
    assert farthest.max() < 1

    cooled = kelvarin.Scene.load(EXAMPLES / "stable-cluster.kvrn")
    cooled.step(5_000, cool=True, threads=1)
    assert np.abs(np.array(cooled.velocities, dtype=float)).max() < 1e-9
    assert 0.9 < distances_from_mean(cooled).max() < 1


def test_easy_square_commentary():
    commentary_says("easy-square", "after 5000 steps the listing's velocities",
                    "are still below 1E-20")
    scene = kelvarin.Scene.load(EXAMPLES / "easy-square.kvrn")
    before = np.array(scene.positions)
    scene.step(5_000, threads=1)
    assert np.abs(np.array(scene.velocities)).max() < 1e-20
    assert (np.array(scene.positions) == before).all()


# The manual's Python tutorial, where the drift example stands.
TUTORIAL = PROJECT / "docs" / "manual" / "python.md"


def readme_drift_example():
    readme = TUTORIAL.read_text()
    blocks = re.findall(r"```python\n(.*?)```", readme, re.S)
    (block,) = [b for b in blocks if "max_drift=" in b]
    return block


def test_readme_drift_example_as_written(tmp_path, monkeypatch):
    code = readme_drift_example()
    stated = re.search(r"print\(result\)\s*# (RunResult\(.*\))", code).group(1)
    (tmp_path / "examples").mkdir()
    shutil.copy(EXAMPLES / "stable-cluster.kvrn", tmp_path / "examples")
    monkeypatch.chdir(tmp_path)
    printed = io.StringIO()
    namespace = {}
    with contextlib.redirect_stdout(printed):
        exec(compile(code, str(TUTORIAL), "exec"), namespace)
    assert printed.getvalue().strip() == stated
    assert stated == "RunResult(steps=100000, reason='completed', finite=True)"
    assert len(namespace["energies"]) == 1000
    assert len(namespace["frames"]) == 1001


def test_readme_tighter_tolerances():
    # The tutorial: with max_drift=1e-4 the same run stops at step 800, with 1e-6 at step 100.
    readme = " ".join(TUTORIAL.read_text().split())
    assert ("with `max_drift=1e-4` the same run stops at step 800, with `1e-6` at its first "
            "look, step 100") in readme
    scene = kelvarin.Scene.load(EXAMPLES / "stable-cluster.kvrn")
    scene.step(10_000, threads=1)
    for tolerance, steps in ((1e-4, 800), (1e-6, 100)):
        result = scene.copy().run(100_000, every=100, escape=20, max_drift=tolerance, threads=1)
        assert result == (steps, "max_drift")

