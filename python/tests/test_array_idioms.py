"""A scene's arrays never rewind it: a fresh array's writes reach the scene, exactly the elements
written; an array fetched before the scene changed refuses writes and says to fetch it again."""

import threading

import numpy as np
import pytest

import kelvarin

from conftest import EXAMPLES

CLUSTER = EXAMPLES / "stable-cluster.kvrn"
NAMES = ("positions", "velocities", "params", "present")


def bits(array):
    """The ten bytes of each extended value, the padding aside."""
    raw = np.ascontiguousarray(array).view(np.uint8).reshape(-1, 16)[:, :10]
    return raw.tobytes()


class Copies:
    """Plain copies of a scene's arrays, changed as the idiom changes the scene's."""

    def __init__(self, scene):
        for name in NAMES:
            setattr(self, name, getattr(scene, name).copy())


def reached(change, plain_change=None):
    """The scene after `change`, and the scene after the same change made on plain copies and
    set whole: equal when the change reached the scene exactly."""
    scene = kelvarin.Scene.load(CLUSTER)
    scene.step(7, threads=1)
    expected = scene.copy()
    copies = Copies(expected)
    change(scene)
    (plain_change or change)(copies)
    for name in NAMES:
        setattr(expected, name, getattr(copies, name))
    return scene, expected


def element(s):
    s.positions[3, 0] = "1.25"


def row(s):
    s.positions[3] = ("1", "2", "3")


def slice_write(s):
    s.velocities[:, 1] = 0


def chained_index(s):
    s.positions[3][0] = 1


def in_place_arithmetic(s):
    s.velocities *= np.longdouble("0.999")


def in_place_column(s):
    s.positions[:, 0] += 1


def ufunc_with_out(s):
    v = s.velocities
    np.multiply(v, 2, out=v)


def view_in_place(s):
    v = s.velocities[4]
    v += 1


def view_of_a_view(s):
    s.positions[2:10][1:3, 0] = 5


def view_of_a_view_in_place(s):
    v = s.positions[0:40][::3][1:5]
    v += 1


def two_writes_through_one_array(s):
    p = s.positions
    p[0, 0] = 1
    p[1, 0] = 2  # its own write keeps it current


def params_element(s):
    s.params[0, 2] = "0.9"


def present_element(s):
    s.present[int(np.flatnonzero(s.present)[0])] = False


WRITES = [element, row, slice_write, chained_index, in_place_arithmetic, in_place_column,
          ufunc_with_out, view_in_place, view_of_a_view, view_of_a_view_in_place,
          two_writes_through_one_array, params_element, present_element]


@pytest.mark.parametrize("change", WRITES)
def test_a_fresh_arrays_write_reaches_the_scene_exactly(change):
    scene, expected = reached(change)
    assert scene.record_bytes() == expected.record_bytes()
    before = kelvarin.Scene.load(CLUSTER)
    before.step(7, threads=1)
    assert scene.record_bytes() != before.record_bytes()  # the change did something
    # The next-step values followed: both step alike.
    scene.step(3, threads=1)
    expected.step(3, threads=1)
    assert scene.record_bytes() == expected.record_bytes()


def test_a_write_changes_exactly_the_elements_written():
    scene = kelvarin.Scene.load(CLUSTER)
    scene.step(7, threads=1)
    positions, velocities = scene.positions.copy(), scene.velocities.copy()
    scene.positions[3, 1] = 9
    positions[3, 1] = 9
    assert bits(scene.positions) == bits(positions)
    assert bits(scene.velocities) == bits(velocities)


def test_fetching_again_after_each_step_is_the_way_to_write():
    # The ASE-style thermostat, fetching the velocities after each chunk, equals the same
    # cooling set whole.
    scene = kelvarin.Scene.load(CLUSTER)
    expected = kelvarin.Scene.load(CLUSTER)
    for _ in range(4):
        scene.step(25, threads=1)
        scene.velocities *= 0.999
        expected.step(25, threads=1)
        expected.velocities = expected.velocities.copy() * kelvarin.extended("0.999")
    assert scene.record_bytes() == expected.record_bytes()
    after_a_step = kelvarin.Scene.load(CLUSTER)
    after_a_step.step(5, threads=1)
    after_a_step.positions[0, 0] = 0
    assert after_a_step.positions[0, 0] == 0


def stale_after_a_step(s):
    p = s.positions
    s.step(5, threads=1)
    return lambda: p.__setitem__((0, 0), 0.0)


def thermostat_holding_the_array(s):
    v = s.velocities
    s.step(5, threads=1)

    def cool():
        nonlocal v
        v *= 0.999
    return cool


def ufunc_out_after_a_step(s):
    v = s.velocities
    s.step(1, threads=1)
    return lambda: np.multiply(v, 2, out=v)


def stale_after_set_parameter(s):
    p = s.params
    s.set_parameter("B1", 3)
    return lambda: p.__setitem__((0, 0), 1)


def stale_after_dt(s):
    v = s.velocities
    s.dt = "0.002"
    return lambda: v.__setitem__(0, 0)


def stale_after_another_arrays_write(s):
    a, b = s.positions, s.positions
    a[0, 0] = 1
    return lambda: b.__setitem__((1, 0), 2)


def stale_after_a_whole_setter(s):
    v = s.velocities
    s.velocities = np.zeros((100, 3))
    return lambda: v.__setitem__((5, 0), 1)


def stale_present(s):
    mine, other = s.present, s.present
    other[int(np.flatnonzero(s.present)[0])] = False
    return lambda: mine.__setitem__(int(np.flatnonzero(mine)[1]), False)


def stale_view(s):
    v = s.positions[2:10]
    s.step(1, threads=1)
    return lambda: v.__setitem__((0, 0), 1)


def stale_view_of_a_view(s):
    p = s.positions
    v = p[2:10][1:4]
    s.step(1, threads=1)

    def shift():
        nonlocal v
        v += 1
    return shift


def stale_after_a_reload(s):
    p = s.positions
    s._assign(kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn"))
    return lambda: p.__setitem__((0, 0), 1)


STALE = [stale_after_a_step, thermostat_holding_the_array, ufunc_out_after_a_step,
         stale_after_set_parameter, stale_after_dt, stale_after_another_arrays_write,
         stale_after_a_whole_setter, stale_present, stale_view, stale_view_of_a_view,
         stale_after_a_reload]


@pytest.mark.parametrize("setup", STALE)
def test_a_stale_arrays_write_is_refused_and_changes_nothing(setup):
    scene = kelvarin.Scene.load(CLUSTER)
    write = setup(scene)
    before = (scene.record_bytes(), scene.step_count)
    with pytest.raises(kelvarin.StaleArrayError, match=r"fetched before the scene changed.*"
                                                       r"Fetch it again \(scene\.\w+\)"):
        write()
    assert (scene.record_bytes(), scene.step_count) == before


def test_reading_a_stale_array_shows_the_scene_as_it_was():
    scene = kelvarin.Scene.load(CLUSTER)
    then = scene.positions
    copy = then.copy()
    scene.step(10, threads=1)
    assert bits(then) == bits(copy)
    assert bits(scene.positions) != bits(copy)


def test_a_write_while_another_thread_steps_is_refused():
    scene = kelvarin.Scene.load(CLUSTER)
    reference = kelvarin.Scene.load(CLUSTER)
    reference.step(3000, threads=1)
    v = scene.velocities
    worker = threading.Thread(target=scene.step, args=(3000,), kwargs={"threads": 1})
    worker.start()
    while scene.step_count == 0 and worker.is_alive():
        pass
    with pytest.raises((kelvarin.StaleArrayError, RuntimeError)):
        v[0, 0] = 1
    worker.join()
    assert scene.record_bytes() == reference.record_bytes()
