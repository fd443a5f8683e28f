"""Runs as scientists make them: a step count and a time, recordings that go on over calls, runs
watched and stopped, Ctrl-C, scenes compared and copied, trajectories read back exactly."""

import inspect
import os
import pickle
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import kelvarin
from conftest import EXAMPLES, bits, colliding_scene, random_scene

CLUSTER = EXAMPLES / "stable-cluster.kvrn"


def test_the_step_count_and_time_add_up_each_steps_dt():
    scene = kelvarin.Scene.load(CLUSTER)
    assert scene.step_count == 0 and scene.time == 0
    expected = np.longdouble(0)
    for n, dt in [(7, None), (5, "0.0005"), (0, None), (3, "0.002")]:
        if dt is not None:
            scene.dt = dt
        scene.step(n, threads=1)
        for _ in range(n):
            expected = expected + scene.dt
    assert scene.step_count == 15
    assert bits(scene.time).tolist() == bits(expected).tolist()
    scene.step_count, scene.time = 100, "2.5"
    scene.run(4)
    expected = np.longdouble("2.5")
    for _ in range(4):
        expected = expected + scene.dt
    assert scene.step_count == 104 and bits(scene.time).tolist() == bits(expected).tolist()
    with pytest.raises(ValueError, match="step_count must be 0 or more"):
        scene.step_count = -1


def test_equal_scenes_copies_and_pickles():
    scene = kelvarin.Scene.load(CLUSTER)
    scene.step(3, threads=1)
    twin = scene.copy()
    assert twin == scene and twin is not scene and twin.path is None
    assert pickle.loads(pickle.dumps(scene)) == scene
    assert type(pickle.loads(pickle.dumps(scene))) is kelvarin.Scene
    twin.step(1, threads=1)
    assert twin != scene
    last_bit = scene.copy()
    last_bit.dt = np.nextafter(scene.dt, np.longdouble(1))
    assert last_bit != scene
    later = scene.copy()
    later.step_count += 1
    assert later != scene
    assert scene != "a scene"
    with pytest.raises(TypeError):
        hash(scene)


@pytest.mark.parametrize("chunks", [[30], [3] * 10, [1, 4, 0, 10, 15]])
@pytest.mark.parametrize("every", [1, 4])
def test_a_recording_in_chunks_equals_one_call(tmp_path, chunks, every):
    def record(name, pieces, use_run):
        scene = kelvarin.Scene.load(CLUSTER)
        with kelvarin.Trajectory(tmp_path / f"{name}.xyz", every=every) as trajectory, \
                kelvarin.EnergySeries(tmp_path / f"{name}.csv", every=every) as series:
            for n in pieces:
                if use_run:
                    scene.run(n, trajectory=trajectory, energy_series=series, threads=1)
                else:
                    scene.step(n, trajectory=trajectory, energy_series=series, threads=1)
        return ((tmp_path / f"{name}.xyz").read_bytes(), (tmp_path / f"{name}.csv").read_bytes())

    whole = record("whole", [30], use_run=False)
    assert record("steps", chunks, use_run=False) == whole
    assert record("runs", chunks, use_run=True) == whole
    frames = kelvarin.read_xyz(tmp_path / "whole.xyz")
    assert [f.step for f in frames] == list(range(0, 31, every))


def test_a_trajectory_is_read_back_exactly_with_its_step_and_time(tmp_path):
    scene = random_scene(5, 11, equal_groups=False)
    scene.step_count = 40
    states = []
    with kelvarin.Trajectory(tmp_path / "t.xyz", every=2) as trajectory:
        for _ in range(3):
            scene.step(2, trajectory=trajectory, threads=1)
            states.append((scene.step_count, scene.time, scene.positions[scene.present],
                           scene.velocities[scene.present]))
    frames = kelvarin.read_xyz(tmp_path / "t.xyz")
    assert [f.step for f in frames] == [40, 42, 44, 46]
    groups = [kelvarin.group_of(int(s)) for s in np.flatnonzero(scene.present) + 1]
    for frame, (step, when, positions, velocities) in zip(frames[1:], states):
        assert frame.step == step
        assert bits(frame.time).tolist() == bits(when).tolist()
        assert bits(frame.positions).tolist() == bits(positions).tolist()
        assert bits(frame.velocities).tolist() == bits(velocities).tolist()
        assert frame.groups.tolist() == groups


def test_recorders_refuse_a_clash_a_closed_file_and_a_bad_period(tmp_path):
    scene = kelvarin.Scene.load(CLUSTER)
    own = tmp_path / "own.kvrn"
    scene.save(own)
    before = own.read_bytes()
    with kelvarin.Trajectory(own) as trajectory:
        with pytest.raises(ValueError, match="trajectory= names the scene's own file"):
            scene.step(2, trajectory=trajectory)
    assert own.read_bytes() == before and scene.step_count == 0
    shared = tmp_path / "shared.out"
    with kelvarin.Trajectory(shared) as trajectory, kelvarin.EnergySeries(shared) as series:
        with pytest.raises(ValueError, match="both name the file"):
            scene.step(2, trajectory=trajectory, energy_series=series)
    assert not shared.exists()
    closed = kelvarin.Trajectory(tmp_path / "closed.xyz")
    closed.close()
    with pytest.raises(ValueError, match="is closed"):
        scene.run(1, trajectory=closed)
    with pytest.raises(ValueError, match="every must be 1 or more"):
        kelvarin.EnergySeries(tmp_path / "e.csv", every=0)
    with pytest.raises(TypeError, match="trajectory must be a kelvarin.Trajectory"):
        scene.step(1, trajectory=str(tmp_path / "t.xyz"))


def test_the_callback_sees_every_kth_step_and_stops_the_run():
    scene = kelvarin.Scene.load(CLUSTER)
    seen = []

    def watch(s):
        seen.append((s.step_count, float(s.diagnostics()["total"])))
        return s.step_count >= 35

    result = scene.run(100, every=7, callback=watch, threads=1)
    assert result == kelvarin.RunResult(35, "callback")
    assert [step for step, _ in seen] == [7, 14, 21, 28, 35]
    assert scene.step_count == 35
    plain = kelvarin.Scene.load(CLUSTER)
    plain.step(35, threads=1)
    assert plain == scene
    assert scene.run(10, every=3, callback=lambda s: None) == (10, "completed")
    with pytest.raises(ZeroDivisionError):
        scene.run(10, callback=lambda s: 1 / 0)
    assert scene.step_count == 46  # the callback's error ends the run after its step


def test_a_taon_leaving_stops_the_run_at_the_first_check_beyond_the_distance():
    # Two taons with no force between them passing each other half a unit apart: their
    # distance from their mean position is sqrt((t - 1)^2 + 1/16) at time t = step / 4,
    # beyond 3 from t = 4 on (step 16, a step that is checked with every=2; step 15 is not).
    scene = colliding_scene()
    scene.positions = [[-1, 0, 0], [1, 0.5, 0]] + [[0, 0, 0]] * 98
    result = scene.run(100, escape=3, every=2)
    assert result == (16, "escape")
    assert scene.step_count == 16
    assert kelvarin.Scene.run(colliding_scene(), 3, escape=100) == (3, "completed")


def test_an_energy_drift_beyond_the_tolerance_stops_the_run():
    scene = kelvarin.Scene.load(CLUSTER)
    start = scene.diagnostics()["total"]
    totals = []
    result = scene.run(400, every=10, cool=True, max_drift="1e-3",
                       callback=lambda s: totals.append(s.diagnostics()["total"]))
    assert result.reason == "max_drift" and 0 < result.steps < 400
    end = scene.diagnostics()["total"]
    assert abs(end - start) > np.longdouble("1e-3") * abs(start)
    # Every check before passed.
    assert all(abs(t - start) <= np.longdouble("1e-3") * abs(start) for t in totals)
    assert scene.run(5, max_drift=1) == (5, "completed")
    with pytest.raises(ValueError, match="escape must be a distance above 0"):
        scene.run(5, escape=0)


def test_ctrl_c_stops_a_step_within_a_tenth_of_a_second(tmp_path):
    script = textwrap.dedent(f"""
        import os, signal, sys, threading, time
        import kelvarin
        scene = kelvarin.Scene.load({str(CLUSTER)!r})
        print("ready", flush=True)
        try:
            scene.step(10_000_000, threads=1)
        except KeyboardInterrupt:
            print("stopped", time.monotonic(), scene.step_count, flush=True)
            scene.save({str(tmp_path / "stopped.kvrn")!r})
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ))
    assert child.stdout.readline().strip() == "ready"
    time.sleep(0.5)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    output, _ = child.communicate(timeout=30)
    word, when, steps = output.split()
    assert word == "stopped"
    assert float(when) - sent < 0.1
    # The scene is at the last completed step, as the step count says.
    again = kelvarin.Scene.load(CLUSTER)
    again.step(int(steps), threads=2)
    assert again.record_bytes() == (tmp_path / "stopped.kvrn").read_bytes()


def public_callables():
    names = []
    for name in kelvarin.__all__:
        value = getattr(kelvarin, name)
        if callable(value):
            names.append((name, value))
        if inspect.isclass(value) and value.__module__.startswith("kelvarin"):
            for member, attribute in vars(value).items():
                if not member.startswith("_") and callable(attribute):
                    names.append((f"{name}.{member}", attribute))
    return names


@pytest.mark.parametrize("name, value", public_callables(), ids=lambda x: str(x)[:40])
def test_every_public_name_has_a_signature_and_a_docstring(name, value):
    inspect.signature(value)
    assert (inspect.getdoc(value) or "").strip(), name


def test_the_sweep_shows_its_own_signature_and_the_package_its_types():
    import pathlib

    parameters = inspect.signature(kelvarin.sweep).parameters
    assert list(parameters)[:2] == ["base", "variations"] and "resume" in parameters
    package = pathlib.Path(kelvarin.__file__).parent
    assert (package / "py.typed").exists() and (package / "_core.pyi").exists()


def test_escape_is_beyond_the_distance_not_at_it():
    # Two taons at rest with no force between them, 3 either side of their mean position: at
    # the distance itself the run goes on; one step of the last bit closer, it stops.
    scene = colliding_scene()
    scene.velocities = np.zeros((100, 3), dtype=np.longdouble)
    scene.positions = [[-3, 0, 0], [3, 0, 0]] + [[0, 0, 0]] * 98
    assert scene.run(4, escape=3) == (4, "completed")
    just_inside = np.nextafter(np.longdouble(3), np.longdouble(0))
    assert scene.run(4, escape=just_inside) == (1, "escape")
