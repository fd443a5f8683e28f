"""What a worker reports of its kelvarin: the version and a digest of its build's exactness, the
final record of a few fixed steps of a fixed scene. Two builds that give one digest step alike
here; a build that rounds, sums or orders otherwise gives another."""

from __future__ import annotations

from typing import Dict

import numpy as np

import kelvarin

# Taons in all three groups, each group with parameters of its own, run with and without
# cooling: the law's every term and the summation order count.
_GROUPS = [["1", "2.718", "5", "10", "20", "30"], ["0.7", "2.5", "4.5", "9", "18", "27"],
           ["1.3", "3", "6", "11", "22", "33"]]
_SLOTS = [1, 4, 9, 17, 30, 44, 50, 51, 58, 66, 79, 80, 81, 88, 95, 100]


def fixed_scene() -> kelvarin.Scene:
    scene = kelvarin.Scene()
    scene.dt = kelvarin.extended("0.002")
    params = scene.params.copy()
    for group, values in enumerate(_GROUPS):
        params[group] = [kelvarin.extended(v) for v in values]
    scene.params = params
    present = np.zeros(kelvarin.MAX_TAONS, dtype=bool)
    positions = np.zeros((kelvarin.MAX_TAONS, 3), dtype=np.longdouble)
    velocities = np.zeros((kelvarin.MAX_TAONS, 3), dtype=np.longdouble)
    for n, slot in enumerate(_SLOTS):
        present[slot - 1] = True
        place = (f"{n * 0.37 - 3:.2f}", f"{n * n % 11 * 0.3 - 1.5:.1f}",
                 f"{n * 5 % 7 * 0.4 - 1.2:.1f}")
        for axis in range(3):
            positions[slot - 1, axis] = kelvarin.extended(place[axis])
            velocities[slot - 1, axis] = kelvarin.extended(f"{(n * 3 + axis) % 5 / 50 - 0.04:.2f}")
    scene.present = present
    scene.positions = positions
    scene.velocities = velocities
    return scene


def build_digest() -> str:
    """The SHA-256 of the fixed scene's record after 60 steps, 40 of them cooled."""
    scene = fixed_scene()
    scene.step(20, threads=1)
    scene.step(40, cool=True, threads=1)
    return scene.sha256()


def report() -> Dict[str, str]:
    """This process's kelvarin: its version and build digest."""
    return {"version": kelvarin.__version__, "digest": build_digest()}
