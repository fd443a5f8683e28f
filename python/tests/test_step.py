"""Steps through the core's engine: the runner's results bit for bit, its errors word for word."""

import os

import numpy as np
import pytest

import kelvarin
from conftest import EXAMPLES, colliding_scene, random_scene

SCENES = {
    "stable-cluster": lambda: kelvarin.Scene.load(EXAMPLES / "stable-cluster.kvrn"),
    "two-groups": lambda: kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn"),
    "easy-square": lambda: kelvarin.Scene.load(EXAMPLES / "easy-square.kvrn"),
    "random, one parameter set": lambda: random_scene(3, 12),
    "random, three parameter sets": lambda: random_scene(4, 20, equal_groups=False, dt="0.002"),
}


@pytest.mark.parametrize("name", SCENES)
@pytest.mark.parametrize("steps, cool, threads", [(120, False, 1), (75, True, 2), (0, False, None)])
def test_step_writes_the_runners_file_byte_for_byte(tmp_path, cli, name, steps, cool, threads):
    start = tmp_path / "start.kvrn"
    SCENES[name]().save(start)

    runner_out = tmp_path / "runner.kvrn"
    result = cli("run", start, "--steps", steps, "--out", runner_out,
                 *(["--cool"] if cool else []), *(["--threads", threads] if threads else []))
    assert result.returncode == 0, result.stderr

    scene = kelvarin.Scene.load(start)
    scene.step(steps, cool=cool, threads=threads)
    scene.save(tmp_path / "module.kvrn")
    assert (tmp_path / "module.kvrn").read_bytes() == runner_out.read_bytes()
    assert (steps == 0) == (runner_out.read_bytes() == start.read_bytes())


@pytest.mark.parametrize("calls", [[40], [1] * 40, [13, 0, 27]])
def test_steps_in_several_calls_add_up_to_one_run(tmp_path, cli, calls):
    start = tmp_path / "start.kvrn"
    SCENES["two-groups"]().save(start)
    cli("run", start, "--steps", sum(calls), "--out", tmp_path / "runner.kvrn")
    scene = kelvarin.Scene.load(start)
    for n in calls:
        scene.step(n, threads=1)
    assert scene.record_bytes() == (tmp_path / "runner.kvrn").read_bytes()


@pytest.mark.parametrize("steps, every", [(30, 1), (31, 7), (5, 10)])
def test_trajectory_and_diagnostics_files_match_the_runners(tmp_path, cli, steps, every):
    start = tmp_path / "start.kvrn"
    random_scene(8, 9, equal_groups=False).save(start)
    result = cli("run", start, "--steps", steps, "--every", every,
                 "--xyz", tmp_path / "runner.xyz", "--energy", tmp_path / "runner.csv")
    assert result.returncode == 0, result.stderr

    scene = kelvarin.Scene.load(start)
    scene.step(steps, xyz=tmp_path / "module.xyz", energy=str(tmp_path / "module.csv"),
               every=every)
    assert (tmp_path / "module.xyz").read_bytes() == (tmp_path / "runner.xyz").read_bytes()
    assert (tmp_path / "module.csv").read_text() == (tmp_path / "runner.csv").read_text()
    frames = (tmp_path / "module.xyz").read_text().count("Properties=")
    assert frames == steps // every + 1


def test_diagnostics_are_the_runners_figures(tmp_path, cli):
    start = tmp_path / "start.kvrn"
    SCENES["stable-cluster"]().save(start)
    cli("run", start, "--steps", 0, "--energy", tmp_path / "runner.csv")
    header, line = (tmp_path / "runner.csv").read_text().splitlines()
    figures = kelvarin.Scene.load(start).diagnostics()
    assert figures["present"] == 13
    for name, text in zip(header.split(",")[1:], line.split(",")[1:]):
        assert type(figures[name]) is np.longdouble
        # The runner prints 18 significant digits: the value is within half a unit of those.
        assert abs(figures[name] - np.longdouble(text)) <= abs(np.longdouble(text)) * 5e-18


def failing_scenes():
    """Scenes whose run fails, with the step it fails at in the runner."""
    collide = colliding_scene()
    early = colliding_scene()
    positions = early.positions.copy()
    positions[0, 0], positions[1, 0] = np.longdouble("-0.25"), np.longdouble("0.25")
    early.positions = positions  # they meet after the first step
    zero_length = random_scene(2, 5)
    zero_length.set_parameter("B1", 0)
    zero_length.set_parameter("B2", 0)
    zero_length.set_parameter("B3", 0)
    negative_length = random_scene(2, 5, equal_groups=False)
    for name in ("D1", "D2", "D3"):
        negative_length.set_parameter(name, "-3")
    overflow = random_scene(9, 4)
    overflow.dt = "1e4000"
    return {"collision at step 5": collide, "collision at step 1": early,
            "zero length parameter": zero_length, "negative length parameter": negative_length,
            "overflow": overflow}


@pytest.mark.parametrize("name", failing_scenes())
def test_a_floating_point_error_raises_step_error_and_keeps_the_state_before(tmp_path, cli, name):
    scene = failing_scenes()[name]
    start = tmp_path / "start.kvrn"
    scene.save(start)
    result = cli("run", start, "--steps", 10)
    assert result.returncode == 1
    runner_step, runner_message = result.stderr.strip().split(": ", 1)

    with pytest.raises(kelvarin.StepError) as raised:
        scene.step(10, threads=2)
    error = raised.value
    assert isinstance(error, FloatingPointError)
    assert f"step {error.step}" == runner_step
    assert error.message == runner_message
    assert str(error) == result.stderr.strip()

    # The state of the step before the failed one, which the runner reaches with one step less.
    before = tmp_path / "before.kvrn"
    assert cli("run", start, "--steps", error.step - 1, "--out", before).returncode == 0
    assert scene.record_bytes() == before.read_bytes()
    # A second try fails the same way, at its first step.
    with pytest.raises(kelvarin.StepError) as again:
        scene.step(3)
    assert (again.value.step, again.value.message) == (1, error.message)


@pytest.mark.parametrize("arguments, message", [
    ({"n": -1}, "n must be 0 or more"),
    ({"n": 3, "every": 0}, "every must be 1 or more"),
    ({"n": 3, "threads": 0}, "threads must be from 1 to 64"),
    ({"n": 3, "threads": 65}, "threads must be from 1 to 64"),
])
def test_bad_step_arguments_are_refused_before_any_step(arguments, message):
    scene = SCENES["two-groups"]()
    before = scene.record_bytes()
    with pytest.raises(ValueError, match=message):
        scene.step(**arguments)
    assert scene.record_bytes() == before


def test_the_lock_is_released_while_a_step_runs():
    import threading

    scene = SCENES["stable-cluster"]()
    other = SCENES["stable-cluster"]()
    ticks = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            ticks.append(1)

    runner = threading.Thread(target=lambda: (scene.step(3000, threads=1), stop.set()))
    counter = threading.Thread(target=count)
    counter.start()
    runner.start()
    # The same scene refuses other calls while the step runs; another scene does not.
    refused = False
    while runner.is_alive() and not refused:
        try:
            scene.positions
        except RuntimeError as error:
            refused = "in use by another thread" in str(error)
        other.positions
    runner.join()
    stop.set()
    counter.join()
    assert refused
    assert len(ticks) > 1000  # the counting thread ran during the step


def test_the_lock_is_released_while_diagnostics_run():
    import threading
    import time

    scene = random_scene(5, 100, equal_groups=False)
    other = SCENES["stable-cluster"]()
    done = threading.Event()

    def measure():
        while not done.is_set():
            scene.diagnostics()

    runner = threading.Thread(target=measure)
    runner.start()
    # Between two calls the scene is free; only while one runs without the lock does another
    # thread get to try it and find it in use.
    refused = False
    deadline = time.monotonic() + 20
    try:
        while not refused and time.monotonic() < deadline:
            try:
                scene.positions
            except RuntimeError as error:
                refused = "in use by another thread" in str(error)
            other.positions
    finally:
        done.set()
        runner.join()
    assert refused
