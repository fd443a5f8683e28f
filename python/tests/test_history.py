"""kelvarin.History over calls and kelvarin.read_history: every state replayed bit for bit,
the changes between calls included; bad histories refused naming the file."""

import copy
import os
import subprocess
import sys

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import kelvarin
from conftest import EXAMPLES, random_scene


def same(a, b):
    """The same record, step count and time bits."""
    return (a.record_bytes() == b.record_bytes() and a.step_count == b.step_count
            and np.longdouble(a.time).tobytes()[:10] == np.longdouble(b.time).tobytes()[:10])


def edit(scene, rng):
    """One change of the kinds a script makes between calls."""
    kind = rng.integers(0, 5)
    if kind == 0:
        scene.set_parameter(kelvarin.PARAMETER_NAMES[rng.integers(0, 18)],
                            str(1 + rng.random()))
    elif kind == 1:
        scene.dt = scene.dt * np.longdouble(1 + 0.01 * rng.random())
    elif kind == 2:
        positions = scene.positions.copy()
        slot = rng.integers(0, 100)
        positions[slot] += np.longdouble(0.01)
        scene.positions = positions
    elif kind == 3:
        scene.velocities = np.zeros((100, 3), dtype=np.longdouble)
    else:
        present = scene.present.copy()
        present[rng.integers(0, 100)] ^= True
        scene.present = present


@pytest.mark.parametrize("threads,equal_groups", [(1, True), (3, False)])
def test_every_call_and_every_step_between_replays_exactly(tmp_path, threads, equal_groups):
    rng = np.random.default_rng(threads)
    scene = random_scene(5, 20, equal_groups=equal_groups, spread=2.5)
    kept = {}  # step -> the scene after the changes made at it
    with kelvarin.History(tmp_path / "h.kvrh", keyframe_every=7) as history:
        for call in range(12):
            for _ in range(rng.integers(0, 3)):
                edit(scene, rng)
            kept[scene.step_count] = (copy.deepcopy(scene), call % 3 == 0)
            steps = int(rng.integers(0, 15))
            if call % 2:
                scene.run(steps, cool=call % 3 == 0, threads=threads, history=history)
            else:
                scene.step(steps, cool=call % 3 == 0, threads=threads, history=history)
        kept[scene.step_count] = (copy.deepcopy(scene), False)
        assert history.last_step == scene.step_count
    read = kelvarin.read_history(tmp_path / "h.kvrh")
    assert read.steps == (0, scene.step_count)
    for step, (live, cool) in kept.items():
        assert same(read.scene_at(step, threads=4 - threads), live), step
        # Steps between two calls: the live scene stepped on from there.
        ahead = copy.deepcopy(live)
        ahead.step(1, cool=cool)
        if step + 1 in kept or step + 1 > scene.step_count:
            continue
        assert same(read.scene_at(step + 1), ahead), step + 1
    read.check()


@settings(max_examples=25, deadline=None)
@given(st.lists(st.tuples(st.integers(0, 4), st.integers(0, 9), st.booleans()), max_size=8),
       st.integers(1, 6))
def test_any_sequence_of_edits_and_steps_replays(tmp_path_factory, plan, keyframe_every):
    folder = tmp_path_factory.mktemp("history")
    scene = random_scene(7, 8, spread=2.0)
    rng = np.random.default_rng(len(plan))
    states = []  # the scene after each call's changes, and at the end
    with kelvarin.History(folder / "h.kvrh", keyframe_every=keyframe_every) as history:
        for edits, steps, cool in plan:
            for _ in range(edits):
                edit(scene, rng)
            states.append(copy.deepcopy(scene))
            scene.step(steps, cool=cool, threads=1, history=history)
        states.append(copy.deepcopy(scene))
        scene.step(0, history=history)
    read = kelvarin.read_history(folder / "h.kvrh")
    # The last state at each step is the one replayed there.
    last = {state.step_count: state for state in states}
    for step, state in last.items():
        assert same(read.scene_at(step, threads=1), state), (step, plan)


def test_events_keyframes_and_the_clock_of_a_restart(tmp_path):
    scene = kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn")
    with kelvarin.History(tmp_path / "h.kvrh", keyframe_every=50) as history:
        scene.step(120, history=history)
        scene.set_parameter("A1", "0.9")
        scene.run(80, cool=True, history=history)
    read = kelvarin.read_history(tmp_path / "h.kvrh")
    kinds = [event["kind"] for event in read.events]
    assert kinds == ["base", "steps", "keyframe", "steps", "keyframe", "steps", "parameter",
                     "steps", "keyframe", "steps", "keyframe"]
    parameter = read.events[6]
    assert parameter["step"] == 120 and parameter["name"] == "A1"
    assert parameter["value"] == kelvarin.extended("0.9")
    assert [e["cool"] for e in read.events if e["kind"] == "steps"] == [False] * 3 + [True] * 2
    keyframes = list(read)
    assert [k.step_count for k in keyframes] == [0, 50, 100, 150, 200]
    for keyframe in keyframes:
        assert same(keyframe, read.scene_at(keyframe.step_count))
    # A restart goes on from the history's last state with its clock; the scene file alone
    # stays the 6296-byte record, which holds no clock.
    restart = read.scene_at(read.steps[1])
    assert same(restart, scene) and restart.step_count == 200
    restart.save(tmp_path / "end.kvrn")
    assert (tmp_path / "end.kvrn").stat().st_size == kelvarin.RECORD_SIZE
    assert kelvarin.Scene.load(tmp_path / "end.kvrn").step_count == 0


def test_array_changes_become_taon_and_zeroing_events(tmp_path):
    scene = random_scene(4, 6)
    slot = int(np.flatnonzero(scene.present)[0])
    with kelvarin.History(tmp_path / "h.kvrh") as history:
        scene.step(2, history=history)
        present = scene.present.copy()
        present[slot] = False
        scene.present = present
        scene.velocities = np.zeros((100, 3), dtype=np.longdouble)
        scene.step(2, history=history)
    events = kelvarin.read_history(tmp_path / "h.kvrh").events
    assert [e["kind"] for e in events] == ["base", "steps", "zero_velocities", "taon", "steps"]
    taon = events[3]
    assert taon["step"] == 2 and taon["slot"] == slot + 1 and taon["present"] is False
    assert taon["velocity"] == (0, 0, 0)


def test_a_run_callback_s_edits_are_recorded_where_it_made_them(tmp_path):
    scene = kelvarin.Scene.load(EXAMPLES / "stable-cluster.kvrn")
    kept = {}

    def callback(live):
        if live.step_count == 20:
            live.dt = live.dt / 2
            positions = live.positions.copy()
            positions[3] += np.longdouble(0.01)
            live.positions = positions
        kept[live.step_count] = copy.deepcopy(live)
        return False

    with kelvarin.History(tmp_path / "h.kvrh", keyframe_every=15) as history:
        scene.run(40, every=10, callback=callback, history=history)
    read = kelvarin.read_history(tmp_path / "h.kvrh")
    edits = [(e["kind"], e["step"]) for e in read.events if e["kind"] in ("parameter", "taon")]
    assert edits == [("parameter", 20), ("taon", 20)]
    for step, live in kept.items():
        assert same(read.scene_at(step), live), step
    assert same(read.scene_at(40), scene)
    read.check()
    # A callback that changes nothing leaves the steps one stretch.
    with kelvarin.History(tmp_path / "quiet.kvrh", keyframe_every=1000) as history:
        scene.run(40, every=10, callback=lambda live: False, history=history)
    kinds = [e["kind"] for e in kelvarin.read_history(tmp_path / "quiet.kvrh").events]
    assert kinds == ["base", "steps"]
    # So are the changes of a callback that raises.

    def failing(live):
        live.set_parameter("A1", "0.75")
        raise RuntimeError("stop here")

    with kelvarin.History(tmp_path / "raised.kvrh") as history:
        with pytest.raises(RuntimeError, match="stop here"):
            scene.run(40, every=10, callback=failing, history=history)
        scene.step(5, history=history)
    read = kelvarin.read_history(tmp_path / "raised.kvrh")
    assert [(e["kind"], e["step"]) for e in read.events if e["kind"] == "parameter"] == [
        ("parameter", 90)]
    assert same(read.scene_at(95), scene)


def test_a_scene_given_a_new_clock_starts_a_new_base(tmp_path):
    scene = random_scene(3, 6)
    with kelvarin.History(tmp_path / "h.kvrh") as history:
        scene.step(5, history=history)
        scene.step_count = 1000
        scene.step(5, history=history)
    read = kelvarin.read_history(tmp_path / "h.kvrh")
    assert [e["kind"] for e in read.events] == ["base", "steps", "base", "steps"]
    assert read.steps == (0, 1005)
    assert same(read.scene_at(1005), scene)
    with pytest.raises(kelvarin.HistoryError, match="holds steps 0 to 5, 1000 to 1005"):
        read.scene_at(6)


def test_a_new_base_keeps_the_reserved_bytes_of_its_own_scene(tmp_path):
    scenes = []
    for fill in (0xAA, 0x55):
        record = bytearray((EXAMPLES / "stable-cluster.kvrn").read_bytes())
        record[190:192] = bytes([fill]) * 2
        record[6292:6296] = bytes([fill]) * 4
        scenes.append(kelvarin.Scene.from_record_bytes(bytes(record)))
    with kelvarin.History(tmp_path / "h.kvrh") as history:
        scenes[0].step(5, history=history)
        scenes[1].step(3, history=history)
    read = kelvarin.read_history(tmp_path / "h.kvrh")
    assert [e["kind"] for e in read.events] == ["base", "steps", "base", "steps"]
    assert read.scene_at(5).record_bytes() == scenes[0].record_bytes()
    assert read.scene_at(3).record_bytes() == scenes[1].record_bytes()


def test_a_killed_process_leaves_the_steps_it_recorded(tmp_path):
    path = tmp_path / "killed.kvrh"
    script = (
        "import os, kelvarin\n"
        f"scene = kelvarin.Scene.load({str(EXAMPLES / 'two-groups.kvrn')!r})\n"
        f"history = kelvarin.History({str(path)!r}, keyframe_every=10)\n"
        "scene.step(25, history=history)\n"
        "os._exit(0)\n")
    subprocess.run([sys.executable, "-c", script], check=True, env=os.environ)
    read = kelvarin.read_history(path)
    assert read.steps == (0, 25)
    scene = kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn")
    scene.step(25)
    assert same(read.scene_at(25), scene)


def test_the_runner_replays_what_python_recorded(tmp_path, cli):
    scene = random_scene(11, 15)
    with kelvarin.History(tmp_path / "h.kvrh") as history:
        scene.step(30, history=history)
        scene.set_parameter("DT", "0.0005")
        scene.step(30, cool=True, history=history)
    result = cli("replay", tmp_path / "h.kvrh", "--step", 60, "--out", tmp_path / "s.kvrn")
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "s.kvrn").read_bytes() == scene.record_bytes()


def test_bad_histories_raise_naming_the_file(tmp_path):
    scene = random_scene(2, 4)
    scene.save(tmp_path / "scene.kvrn")
    with pytest.raises(kelvarin.HistoryError, match="scene.kvrn is not a Kelvarin history"):
        kelvarin.read_history(tmp_path / "scene.kvrn")
    with pytest.raises(FileNotFoundError) as missing:
        kelvarin.read_history(tmp_path / "none.kvrh")
    assert missing.value.filename == str(tmp_path / "none.kvrh")
    with kelvarin.History(tmp_path / "h.kvrh") as history:
        scene.step(3, history=history)
    data = bytearray((tmp_path / "h.kvrh").read_bytes())
    data[-10] ^= 1
    (tmp_path / "damaged.kvrh").write_bytes(bytes(data))
    with pytest.raises(ValueError, match="damaged: the event at byte .* fails its checksum"):
        kelvarin.read_history(tmp_path / "damaged.kvrh")
    data = bytearray((tmp_path / "h.kvrh").read_bytes())
    data[4] = 7
    (tmp_path / "version.kvrh").write_bytes(bytes(data))
    with pytest.raises(kelvarin.HistoryError, match="version 7, which this build cannot read"):
        kelvarin.read_history(tmp_path / "version.kvrh")
    read = kelvarin.read_history(tmp_path / "h.kvrh")
    with pytest.raises(kelvarin.HistoryError, match="holds no step 4: it holds steps 0 to 3"):
        read.scene_at(4)
    with pytest.raises(kelvarin.HistoryError):
        read.scene_at(-1)


def test_histories_the_call_cannot_take(tmp_path):
    scene = random_scene(2, 4)
    scene.save(tmp_path / "scene.kvrn")
    own = kelvarin.History(tmp_path / "scene.kvrn")
    with pytest.raises(ValueError, match="history= names the scene's own file"):
        scene.step(1, history=own)
    assert (tmp_path / "scene.kvrn").stat().st_size == kelvarin.RECORD_SIZE
    assert scene.step_count == 0
    with pytest.raises(TypeError, match="history must be a kelvarin.History"):
        scene.step(1, history=str(tmp_path / "x.kvrh"))
    history = kelvarin.History(tmp_path / "h.kvrh")
    history.close()
    with pytest.raises(ValueError, match="is closed"):
        scene.step(1, history=history)
    assert not (tmp_path / "h.kvrh").exists()
    with pytest.raises(ValueError):
        kelvarin.History(tmp_path / "h.kvrh", keyframe_every=0)
    with pytest.raises(OSError):
        kelvarin.History(tmp_path / "no" / "such" / "h.kvrh")
