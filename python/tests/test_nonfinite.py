"""NaN or an infinity in a scene never runs on unsaid: step and run warn, RunResult says so."""

import pickle
import warnings

import numpy as np
import pytest

import kelvarin

from conftest import EXAMPLES

CLUSTER = EXAMPLES / "stable-cluster.kvrn"


def first_present(scene):
    return int(np.flatnonzero(scene.present)[0])


def spoil_parameter(s, value):
    s.set_parameter("C1", value)


def spoil_position(s, value):
    positions = s.positions.copy()
    positions[first_present(s), 1] = value
    s.positions = positions


def spoil_velocity(s, value):
    velocities = s.velocities.copy()
    velocities[first_present(s), 2] = value
    s.velocities = velocities


def spoil_dt(s, value):
    s.dt = value


SPOILERS = [spoil_parameter, spoil_position, spoil_velocity, spoil_dt]


@pytest.mark.parametrize("spoil", SPOILERS)
def test_a_step_that_leaves_a_value_not_finite_warns(spoil):
    scene = kelvarin.Scene.load(CLUSTER)
    spoil(scene, float("nan"))
    with pytest.warns(RuntimeWarning,
                      match=r"after step 10 taon \d+ has [XYZVUW] = .*no longer finite"):
        scene.step(10, threads=1)
    assert scene.step_count == 10  # the steps stay done
    with pytest.warns(RuntimeWarning, match="no longer finite"):
        result = scene.run(5, threads=1)
    assert tuple(result) == (5, "completed") and result.finite is False
    assert "finite=False" in repr(result)
    assert pickle.loads(pickle.dumps(result)).finite is False


@pytest.mark.parametrize("spoil", SPOILERS)
@pytest.mark.parametrize("value", [float("inf"), -np.longdouble("inf")])
def test_an_infinity_is_never_silent(spoil, value):
    # An infinity meets another in the law (inf - inf) or stays: an error or a warning.
    scene = kelvarin.Scene.load(CLUSTER)
    spoil(scene, value)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            scene.step(10, threads=1)
        except kelvarin.StepError:
            return
    assert any(issubclass(w.category, RuntimeWarning) and "no longer finite" in str(w.message)
               for w in caught)


def test_a_finite_run_is_silent_and_says_it_is_finite():
    scene = kelvarin.Scene.load(CLUSTER)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        scene.step(20, threads=1)
        result = scene.run(20, threads=1)
    assert result == (20, "completed") and result.finite is True


def test_no_step_no_warning_and_an_absent_taon_does_not_count():
    scene = kelvarin.Scene.load(CLUSTER)
    spoil_position(scene, float("nan"))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert scene.run(0).finite is True
        scene.step(0)
    # NaN in an empty slot touches nothing the law computes.
    scene = kelvarin.Scene.load(CLUSTER)
    empty = int(np.flatnonzero(~scene.present)[0])
    positions = scene.positions.copy()
    positions[empty] = float("nan")
    scene.positions = positions
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert scene.run(5, threads=1).finite is True


def test_the_warning_can_be_made_an_error():
    scene = kelvarin.Scene.load(CLUSTER)
    spoil_parameter(scene, float("nan"))
    with warnings.catch_warnings():
        warnings.simplefilter("error", RuntimeWarning)
        with pytest.raises(RuntimeWarning, match="no longer finite"):
            scene.step(3, threads=1)
    assert scene.step_count == 3
