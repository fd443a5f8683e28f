"""One reading of a number at every entry point: the value kelvarin.extended gives."""

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import kelvarin

from conftest import EXAMPLES

CLUSTER = EXAMPLES / "stable-cluster.kvrn"


def bits(value):
    """The ten bytes of each extended value (the padding aside), in one string."""
    array = np.ascontiguousarray(np.asarray(value, dtype=np.longdouble).reshape(-1))
    return array.view(np.uint8).reshape(-1, 16)[:, :10].tobytes()


def values_of(got):
    """The distinct extended values among those got, as their bytes."""
    raw = bits(got)
    return {raw[k:k + 10] for k in range(0, len(raw), 10)}


def through_set_parameter(s, x):
    s.set_parameter("C2", x)
    return s.parameter("C2")


def through_dt(s, x):
    s.dt = x
    return s.dt


def through_time(s, x):
    s.time = x
    return s.time


def through_params_element(s, x):
    s.params[1, 2] = x
    return s.parameter("C2")


def through_params_row(s, x):
    s.params[1] = [x] * 6
    return s.params[1]


def through_params_setter(s, x):
    params = np.empty((3, 6), dtype=object)
    params[:] = x
    s.params = params
    return s.params


def through_positions_element(s, x):
    s.positions[4, 1] = x
    return s.positions[4, 1]


def through_positions_slice(s, x):
    s.positions[:, 2] = x  # numpy broadcasts one value to the column
    return s.positions[:, 2]


def through_velocities_row(s, x):
    s.velocities[7] = (x, x, x)
    return s.velocities[7]


def through_a_view_of_a_view(s, x):
    s.velocities[2:9][1:3, 0] = x
    return s.velocities[3:5, 0]


def through_positions_setter(s, x):
    positions = np.empty((100, 3), dtype=object)
    positions[:] = x
    s.positions = positions
    return s.positions


def through_velocities_setter_as_float64(s, x):
    if not isinstance(x, float):
        pytest.skip("a float64 array holds floats")
    s.velocities = np.full((100, 3), x)
    return s.velocities


ENTRY_POINTS = [through_set_parameter, through_dt, through_time, through_params_element,
                through_params_row, through_params_setter, through_positions_element,
                through_positions_slice, through_velocities_row, through_a_view_of_a_view,
                through_positions_setter, through_velocities_setter_as_float64]

VALUES = [2.718, 0.1, 0.85, 1e-05, 2.5e20, -0.001, 3, -7, 2**70, "2.718", " 0.1 ", "1e4000",
          np.float64(0.1), np.str_("0.85"), np.int64(-12), np.uint16(9), np.float32(0.1),
          np.longdouble("0.1") + np.longdouble("1e-25"), float("nan"), float("-inf"),
          np.longdouble("inf")]


@pytest.mark.parametrize("entry", ENTRY_POINTS)
@pytest.mark.parametrize("value", VALUES, ids=repr)
def test_every_entry_point_reads_a_number_as_extended_does(entry, value):
    scene = kelvarin.Scene.load(CLUSTER)
    got = entry(scene, value)
    expected = kelvarin.extended(value)
    assert values_of(got) == {bits(expected)}


def test_a_float_means_the_decimal_it_prints_as_not_the_double():
    scene = kelvarin.Scene.load(CLUSTER)
    scene.params[0, 1] = 2.718
    scene.positions[0, 0] = 0.1
    assert bits(scene.params[0, 1]) == bits(np.longdouble("2.718"))
    assert bits(scene.positions[0, 0]) == bits(np.longdouble("0.1"))
    assert bits(scene.params[0, 1]) != bits(np.longdouble(2.718))  # the double's value
    # In-place arithmetic with a float takes the same reading.
    scene.velocities[5] = 1
    scene.velocities[5] *= 0.999
    assert bits(scene.velocities[5, 0]) == bits(np.longdouble(1) * np.longdouble("0.999"))


def set_c1(s, x):
    s.set_parameter("C1", x)


def set_dt(s, x):
    s.dt = x


def set_element(s, x):
    s.positions[3, 1] = x


def set_row(s, x):
    s.velocities[3] = x


def set_params_element(s, x):
    s.params[0, 0] = x


def set_whole(s, x):
    positions = np.zeros((100, 3), dtype=object)
    positions[5, 2] = x
    s.positions = positions


REFUSED = [(None, TypeError), ("a", ValueError), ("", ValueError), ("NAN", ValueError),
           (True, TypeError), (np.bool_(False), TypeError), (1j, TypeError),
           (np.complex64(1), TypeError), (object(), TypeError)]


@pytest.mark.parametrize("setter, argument", [
    (set_c1, "C1"), (set_dt, "dt"), (set_element, "positions"), (set_row, "velocities"),
    (set_params_element, "params"), (set_whole, "positions [5, 2]")])
@pytest.mark.parametrize("value, error", REFUSED, ids=repr)
def test_what_is_no_number_is_refused_naming_the_argument_and_changes_nothing(
        setter, argument, value, error):
    scene = kelvarin.Scene.load(CLUSTER)
    before = scene.record_bytes()
    with pytest.raises(error) as raised:
        setter(scene, value)
    assert type(raised.value) is error
    assert str(raised.value).startswith((argument + " ", argument + ":")), str(raised.value)
    assert scene.record_bytes() == before


FAST_ENTRY_POINTS = [through_set_parameter, through_dt, through_params_element,
                     through_positions_element, through_velocities_row, through_a_view_of_a_view,
                     through_velocities_setter_as_float64]
SCENE = kelvarin.Scene.load(CLUSTER)


@settings(max_examples=300, deadline=None)
@given(st.floats(allow_nan=False, allow_infinity=False))
def test_any_float_gives_the_same_bits_through_every_entry_point(x):
    expected = bits(kelvarin.extended(repr(x)))
    for entry in FAST_ENTRY_POINTS:
        for given_as in (x, np.float64(x), repr(x)):
            if entry is through_velocities_setter_as_float64 and not isinstance(given_as, float):
                continue
            assert values_of(entry(SCENE, given_as)) == {expected}, (entry, given_as)


DECIMALS = st.builds(
    lambda sign, whole, fraction, exponent: f"{sign}{whole}.{fraction}e{exponent}",
    st.sampled_from(["", "-", "+"]), st.integers(0, 10**25), st.integers(0, 10**25),
    st.integers(-4900, 4900))


@settings(max_examples=300, deadline=None)
@given(DECIMALS)
def test_any_decimal_text_gives_the_same_bits_through_every_entry_point(text):
    expected = bits(np.longdouble(text))  # the C library's correctly rounded reading
    for entry in FAST_ENTRY_POINTS[:-1]:
        for given_as in (text, np.str_(text)):
            assert values_of(entry(SCENE, given_as)) == {expected}, (entry, text)
