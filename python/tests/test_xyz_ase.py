"""Trajectories as ASE reads them: element symbols as species, the group in its own column."""

import ase.io
import numpy as np
import pytest

import kelvarin
from conftest import EXAMPLES, random_scene


def within_a_double(read, exact):
    """Each value ASE read is the nearest double of the exact extended value, give or take the
    one rounding of its 21-digit text."""
    nearest = exact.astype(np.float64)
    return bool(np.all(np.abs(read - nearest) <= np.spacing(np.abs(nearest))))


@pytest.mark.parametrize("start, steps, every", [
    (lambda: random_scene(21, 14, equal_groups=False), 20, 5),
    (lambda: kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn"), 12, 4),
    (lambda: kelvarin.Scene.load(EXAMPLES / "stable-cluster.kvrn"), 3, 1),
])
def test_ase_reads_every_frame_with_positions_velocities_and_groups(tmp_path, start, steps, every):
    record = start().record_bytes()

    # The states to find in the file, from the same run made one step at a time.
    scene = kelvarin.Scene.from_record_bytes(record)
    expected = []
    for step in range(steps + 1):
        if step % every == 0:
            expected.append((step, scene.positions[scene.present],
                             scene.velocities[scene.present], scene.dt * step))
        if step < steps:
            scene.step(1, threads=1)

    recorded = kelvarin.Scene.from_record_bytes(record)
    path = tmp_path / "run.xyz"
    recorded.step(steps, xyz=path, every=every, threads=1)

    frames = ase.io.read(path, index=":")
    assert len(frames) == len(expected)
    groups = [kelvarin.group_of(int(slot)) for slot in np.flatnonzero(recorded.present) + 1]
    for atoms, (step, positions, velocities, time) in zip(frames, expected):
        assert atoms.get_chemical_symbols() == ["X"] * len(groups)
        assert atoms.arrays["group"].tolist() == groups
        assert within_a_double(atoms.get_positions(), positions)
        assert within_a_double(atoms.arrays["vel"], velocities)  # as OVITO and VMD take them
        assert within_a_double(atoms.get_velocities(), velocities)  # as ASE's own
        assert atoms.info["Step"] == step
        # The time with the digits that read back exactly, as near as a double gets.
        assert atoms.info["Time"] == pytest.approx(float(time), rel=1e-14, abs=0)
        assert not atoms.pbc.any()
