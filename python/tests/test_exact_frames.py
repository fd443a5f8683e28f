"""Trajectory frames read back exactly: the time, the slots, scenes rebuilt from a frame, arrays
that hash alike, velocities taken from momenta; recorders whose frames only go forward."""

import hashlib

import ase.io
import numpy as np
import pytest

import kelvarin
from conftest import EXAMPLES, bits, random_scene

CLUSTER = EXAMPLES / "stable-cluster.kvrn"


def padding(array):
    """The six unused bytes of each longdouble."""
    raw = np.ascontiguousarray(array).reshape(-1).view(np.uint8)
    return raw.reshape(-1, 16)[:, 10:]


def record_in_chunks(scene, path, chunks, every=1):
    """Records the scene over several calls; returns (step, time, positions, velocities) of
    the present taons at every step count recorded."""
    states = {}
    with kelvarin.Trajectory(path, every=every) as trajectory:
        for n in chunks:
            for _ in range(n):
                if scene.step_count % every == 0:
                    states[scene.step_count] = (scene.time, scene.positions[scene.present],
                                                scene.velocities[scene.present])
                scene.step(1, trajectory=trajectory, threads=1)
        states[scene.step_count] = (scene.time, scene.positions[scene.present],
                                    scene.velocities[scene.present])
    return {step: state for step, state in states.items() if step % every == 0}


def test_the_time_of_every_frame_reads_back_bit_for_bit(tmp_path):
    # A sum of 0.001's is seldom the extended value nearest its 15-digit text.
    scene = random_scene(3, 9, equal_groups=False)
    states = record_in_chunks(scene, tmp_path / "t.xyz", [37])
    frames = kelvarin.read_xyz(tmp_path / "t.xyz")
    assert [f.step for f in frames] == list(range(38))
    for frame in frames:
        time = states[frame.step][0]
        assert bits(frame.time).tolist() == bits(time).tolist(), frame.step
    off = [f for f in frames
           if kelvarin.extended(kelvarin.format_general(states[f.step][0])) != f.time]
    assert len(off) > 10  # the frames the 15-digit time got wrong


def test_slots_and_groups_of_every_file_a_trajectory_writes(tmp_path):
    scene = random_scene(8, 12, equal_groups=False)
    path = tmp_path / "run.xyz"
    trajectory = kelvarin.Trajectory(path, every=2)
    assert trajectory.paths == []  # nothing written yet
    scene.step(4, trajectory=trajectory, threads=1)
    assert trajectory.paths == [str(path)]
    first_slots = np.flatnonzero(scene.present) + 1
    present = scene.present.copy()
    present[first_slots[0] - 1] = False  # a taon removed: the next frame starts run-2.xyz
    scene.present = present
    scene.step(2, trajectory=trajectory, threads=1)
    second = tmp_path / "run-2.xyz"
    assert trajectory.paths == [str(path), str(second)]
    assert trajectory.path == str(path)
    trajectory.close()
    assert trajectory.paths == [str(path), str(second)]  # still known once closed

    for file, slots, steps in ((path, first_slots, [0, 2, 4]), (second, first_slots[1:], [6])):
        frames = kelvarin.read_xyz(file)
        assert [f.step for f in frames] == steps
        for frame in frames:
            assert frame.slots.tolist() == slots.tolist()
            assert frame.groups.tolist() == [kelvarin.group_of(int(i)) for i in slots]


def test_ase_reads_positions_velocities_groups_and_slots(tmp_path):
    scene = random_scene(14, 10, equal_groups=False)
    slots = np.flatnonzero(scene.present) + 1
    states = record_in_chunks(scene, tmp_path / "t.xyz", [3, 3], every=3)
    frames = ase.io.read(tmp_path / "t.xyz", index=":")
    assert len(frames) == 3
    for atoms, step in zip(frames, (0, 3, 6)):
        time, positions, velocities = states[step]
        assert atoms.info["Step"] == step
        assert atoms.info["Time"] == float(time)
        assert atoms.get_chemical_symbols() == ["X"] * len(slots)
        assert atoms.arrays["slot"].tolist() == slots.tolist()
        assert atoms.arrays["group"].tolist() == [kelvarin.group_of(int(i)) for i in slots]
        np.testing.assert_allclose(atoms.get_positions(), positions.astype(float), rtol=1e-15)
        np.testing.assert_allclose(atoms.arrays["vel"], velocities.astype(float), rtol=1e-15)
        np.testing.assert_allclose(atoms.get_velocities(), velocities.astype(float),
                                   rtol=1e-15)


@pytest.mark.parametrize("threads", [1, 3])
def test_a_scene_rebuilt_from_a_frame_steps_on_as_the_recorded_run(tmp_path, threads):
    scene = random_scene(21, 30, equal_groups=False)
    scene.set_parameter("B2", "2.7182818284590452354")
    scene.dt = "0.0007"
    params, dt = scene.params.copy(), scene.dt
    path = tmp_path / "t.xyz"
    with kelvarin.Trajectory(path, every=5) as trajectory:
        scene.step(20, trajectory=trajectory, threads=threads)
    frames = kelvarin.read_xyz(path)
    assert [f.step for f in frames] == [0, 5, 10, 15, 20]

    rebuilt = kelvarin.Scene.from_frame(frames[2], dt=dt, params=params)
    assert rebuilt.step_count == 10
    assert bits(rebuilt.time).tolist() == bits(frames[2].time).tolist()
    assert bits(rebuilt.dt).tolist() == bits(dt).tolist()
    assert bits(rebuilt.params).tolist() == bits(params).tolist()
    assert rebuilt.present.tolist() == scene.present.tolist()
    for later in frames[3:]:
        rebuilt.step(5, threads=threads)
        assert bits(rebuilt.positions[rebuilt.present]).tolist() == \
            bits(later.positions).tolist()
        assert bits(rebuilt.velocities[rebuilt.present]).tolist() == \
            bits(later.velocities).tolist()
        assert bits(rebuilt.time).tolist() == bits(later.time).tolist()
    # The last frame is the scene as the run left it.
    assert bits(rebuilt.positions).tolist() == bits(
        np.where(scene.present[:, None], scene.positions, 0)).tolist()


def test_a_frame_the_slots_do_not_place_is_refused(tmp_path):
    scene = kelvarin.Scene.load(CLUSTER)
    with kelvarin.Trajectory(tmp_path / "t.xyz") as trajectory:
        scene.step(0, trajectory=trajectory)
    frame = kelvarin.read_xyz(tmp_path / "t.xyz")[0]
    count = len(frame.slots)
    assert count >= 2
    ends = frame._replace(slots=np.array([1, 100] + list(range(2, count)))[:count])
    assert kelvarin.Scene.from_frame(ends, dt=scene.dt, params=scene.params).present[
        [0, 99]].tolist() == [True, True]
    for slots, message in (([0] + list(range(2, count + 1)), "1 to 100 \\(got 0\\)"),
                           ([101] + list(range(2, count + 1)), "1 to 100 \\(got 101\\)"),
                           ([2] + list(range(2, count + 1)), "a slot twice")):
        with pytest.raises(ValueError, match=message):
            kelvarin.Scene.from_frame(frame._replace(slots=np.array(slots)), dt=scene.dt,
                                      params=scene.params)
    with pytest.raises(ValueError, match="no slot column"):
        kelvarin.Scene.from_frame(frame._replace(slots=None), dt=scene.dt, params=scene.params)


def test_arrays_read_back_have_zero_padding_and_hash_alike(tmp_path):
    scene = random_scene(2, 15, equal_groups=False)
    with kelvarin.Trajectory(tmp_path / "t.xyz") as trajectory:
        scene.step(3, trajectory=trajectory, threads=1)
    first, second = kelvarin.read_xyz(tmp_path / "t.xyz"), kelvarin.read_xyz(tmp_path / "t.xyz")
    for a, b in zip(first, second):
        for name in ("positions", "velocities"):
            values = getattr(a, name)
            assert not padding(values).any(), name
            assert hashlib.sha256(values.tobytes()).digest() == \
                hashlib.sha256(getattr(b, name).tobytes()).digest()
        assert not padding(np.array([a.time])).any()


def rewrite_columns(source, target, keep):
    """Copies a Kelvarin trajectory keeping only the named columns (of pos, vel, momenta)."""
    widths = {"species": 1, "pos": 3, "vel": 3, "momenta": 3, "group": 1, "slot": 1}
    order = ["species", "pos", "vel", "momenta", "group", "slot"]
    lines = source.read_text().splitlines()
    out, n = [], 0
    while n < len(lines):
        count = int(lines[n])
        header = lines[n + 1].split()
        properties = "Properties=" + ":".join(
            f"{name}:{'S' if name == 'species' else 'R'}:{widths[name]}"
            for name in order if name in keep)
        out += [lines[n], " ".join([properties] + header[1:])]
        for row in lines[n + 2:n + 2 + count]:
            fields, start, kept = row.split(), 0, []
            for name in order:
                if name in keep:
                    kept += fields[start:start + widths[name]]
                start += widths[name]
            out.append(" ".join(kept))
        n += 2 + count
    target.write_text("\n".join(out) + "\n")


def test_velocities_are_read_from_momenta_without_a_vel_column(tmp_path):
    scene = random_scene(6, 8, equal_groups=False)
    with kelvarin.Trajectory(tmp_path / "kelvarin.xyz") as trajectory:
        scene.step(2, trajectory=trajectory, threads=1)
    exact = kelvarin.read_xyz(tmp_path / "kelvarin.xyz")
    rewrite_columns(tmp_path / "kelvarin.xyz", tmp_path / "momenta.xyz",
                    {"species", "pos", "momenta"})
    from_momenta = kelvarin.read_xyz(tmp_path / "momenta.xyz")
    assert len(from_momenta) == len(exact) == 3
    for frame, truth in zip(from_momenta, exact):
        assert frame.velocities is not None
        assert bits(frame.velocities).tolist() == bits(truth.velocities).tolist()
        assert bits(frame.positions).tolist() == bits(truth.positions).tolist()
        assert frame.slots is None
    # Where both are given, vel is the velocity.
    text = (tmp_path / "kelvarin.xyz").read_text().splitlines()
    fields = text[2].split()
    fields[7:10] = ["9", "9", "9"]  # momenta of the first taon
    (tmp_path / "both.xyz").write_text("\n".join(text[:2] + [" ".join(fields)] + text[3:]) + "\n")
    both = kelvarin.read_xyz(tmp_path / "both.xyz")
    assert bits(both[0].velocities).tolist() == bits(exact[0].velocities).tolist()
    rewrite_columns(tmp_path / "kelvarin.xyz", tmp_path / "none.xyz", {"species", "pos"})
    assert kelvarin.read_xyz(tmp_path / "none.xyz")[0].velocities is None


def make_recorder(kind, path):
    if kind == "Video":
        return kelvarin.Video(path.with_suffix(".mp4"), every=10, width=32, height=32)
    if kind == "EnergySeries":
        return kelvarin.EnergySeries(path.with_suffix(".csv"), every=10)
    return kelvarin.Trajectory(path.with_suffix(".xyz"), every=10)


@pytest.mark.parametrize("kind", ["Trajectory", "EnergySeries", "Video"])
@pytest.mark.parametrize("use_run", [False, True])
def test_a_recorder_refuses_a_step_count_before_its_last(tmp_path, kind, use_run):
    def advance(scene, n, recorder):
        keyword = {"Trajectory": "trajectory", "EnergySeries": "energy_series",
                   "Video": "video"}[kind]
        (scene.run if use_run else scene.step)(n, threads=1, **{keyword: recorder})

    scene = kelvarin.Scene.load(CLUSTER)
    recorder = make_recorder(kind, tmp_path / "rec")
    advance(scene, 20, recorder)
    assert recorder.last_step == 20
    file = recorder.path

    reloaded = kelvarin.Scene.load(CLUSTER)  # step count 0
    reloaded.step_count = 19  # one before the last step recorded
    with pytest.raises(ValueError) as refused:
        advance(reloaded, 10, recorder)
    message = str(refused.value)
    assert file in message and "step 19" in message and "step 20" in message
    assert reloaded.step_count == 19  # refused before any step
    another = kelvarin.Scene()
    with pytest.raises(ValueError, match="cannot record step 0 .* up to step 20"):
        advance(another, 1, recorder)
    assert recorder.last_step == 20

    # The step last recorded itself goes on, as a run in chunks does.
    advance(scene, 10, recorder)
    assert recorder.last_step == 30
    recorder.close()
    if kind == "Trajectory":
        assert [f.step for f in kelvarin.read_xyz(file)] == [0, 10, 20, 30]
    elif kind == "EnergySeries":
        rows = open(file).read().splitlines()[1:]
        assert [int(r.split(",")[0]) for r in rows] == [0, 10, 20, 30]
    else:
        assert recorder.frames == 4


def test_the_refusal_names_the_file_the_frames_go_to(tmp_path):
    scene = random_scene(4, 5)
    trajectory = kelvarin.Trajectory(tmp_path / "run.xyz")
    scene.step(1, trajectory=trajectory, threads=1)
    present = scene.present.copy()
    present[np.flatnonzero(present)[0]] = False
    scene.present = present
    scene.step(1, trajectory=trajectory, threads=1)
    with pytest.raises(ValueError, match="run-2.xyz, which has recorded up to step 2"):
        kelvarin.Scene().step(1, trajectory=trajectory)
    trajectory.close()
