"""The plan: every value of a table read by the package's one rule, refused before any run when
it does not read, and each run's digest covering every input."""

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import kelvarin
from kelvarin import sweep as sweeps
from kelvarin.sweep.plan import plan
from conftest import EXAMPLES

BASE = EXAMPLES / "stable-cluster.kvrn"
STOPS = {"escape": None, "max_drift": None, "check_every": 1}


def planned(table, steps=None, cool=False, **stops):
    scene = kelvarin.Scene.load(BASE)
    return plan(scene, sweeps.read_variations(table), steps, cool, {**STOPS, **stops}, "base",
                sweeps.PYTHON_NAMES)


def bits(value):
    return np.asarray(value, dtype=np.longdouble).tobytes()[:10]


DECIMALS = st.decimals(allow_nan=False, allow_infinity=False).map(str).filter(
    lambda text: len(text) < 40)


@settings(max_examples=200, deadline=None)
@given(value=st.one_of(st.floats(allow_nan=False, allow_infinity=False, width=64), DECIMALS,
                       st.integers(-10**30, 10**30)))
def test_a_table_cell_and_set_parameter_give_the_same_bits(tmp_path_factory, value):
    table = tmp_path_factory.mktemp("t") / "v.csv"
    text = repr(value) if isinstance(value, float) else str(value)
    table.write_text(f"C1,steps\n{text},1\n")
    scene = kelvarin.Scene.load(BASE)
    try:
        scene.set_parameter("C1", value)
    except ValueError:  # out of range: the table refuses it too
        with pytest.raises(sweeps.TableError, match="C1"):
            planned(table)
        return
    expected = bits(scene.parameter("C1"))
    from_file, = planned(table)
    from_dict, = planned([{"C1": value, "steps": 1}])
    assert bits(from_file.scalars["C1"]) == expected
    assert bits(from_dict.scalars["C1"]) == expected


@pytest.mark.parametrize("text, expected", [
    ("NAN", np.longdouble("nan")), ("inf", np.longdouble("inf")), ("-INF", -np.longdouble("inf")),
    ("0.85", kelvarin.extended("0.85")), ("1e-4950", kelvarin.extended("1e-4950"))])
def test_the_texts_a_table_takes_for_special_values(text, expected):
    run, = planned([{"C1": text, "steps": 1}])
    assert bits(run.scalars["C1"]) == bits(expected)


REFUSED = None


def read_value(run, column):
    return run.stops[column] if column in STOPS else getattr(run, column)


@pytest.mark.parametrize("column, value, read", [
    ("escape", "0", REFUSED), ("escape", "-0", REFUSED), ("escape", "NAN", REFUSED),
    ("escape", "-1e-4940", REFUSED), ("escape", "1e-4940", kelvarin.extended("1e-4940")),
    ("escape", "INF", np.longdouble("inf")),
    ("max_drift", "-1e-4940", REFUSED), ("max_drift", "NAN", REFUSED),
    ("max_drift", "0", np.longdouble(0)), ("max_drift", "1e-4940", kelvarin.extended("1e-4940")),
    ("check_every", "0", REFUSED), ("check_every", "1", 1), ("check_every", "1.5", REFUSED),
    ("steps", "-1", REFUSED), ("steps", -1, REFUSED), ("steps", 2.5, REFUSED),
    ("steps", "0", 0), ("steps", 0, 0), ("steps", True, REFUSED),
    ("cool", "no", False), ("cool", "on", True), ("cool", 1, True), ("cool", "maybe", REFUSED),
    ("cool", 2, REFUSED),
])
def test_stop_values_are_checked_at_their_bounds(column, value, read):
    if read is not REFUSED:
        # As a column and as the value of the whole sweep alike.
        for run in (*planned([{"steps": 1, column: value}]),
                    *planned([{"C1": "1"}], **{"steps": 1, column: value})):
            assert type(read_value(run, column)) is type(read)
            assert bits(read_value(run, column)) == bits(read)
        return
    with pytest.raises(sweeps.TableError, match=f"run 0: {column}: must be"):
        planned([{"steps": 1, column: value}])
    # The same value given for the whole sweep is refused under the option's name.
    with pytest.raises(sweeps.TableError, match=f"{column}=: must be"):
        planned([{"steps": 1}], **{column: value})


def test_every_input_of_a_run_changes_its_digest():
    base, = planned([{"steps": 10}])
    changes = [{name: "0.123"} for name in sweeps.SCALAR_COLUMNS] + [
        {"steps": 11}, {"cool": "1"}, {"escape": "5"}, {"max_drift": "0.1"},
        {"check_every": 2}]
    digests = {base.digest}
    for change in changes:
        run, = planned([{"steps": 10, **change}])
        digests.add(run.digest)
    assert len(digests) == len(changes) + 1
    # The last bit of a value counts.
    one = kelvarin.extended("1")
    a, b = planned([{"C1": one, "steps": 1}, {"C1": np.nextafter(one, 2 * one), "steps": 1}])
    assert a.digest != b.digest
    # And the base scene.
    other = plan(kelvarin.Scene.load(BASE), sweeps.read_variations([{"steps": 10}]), None, False,
                 STOPS, "another base", sweeps.PYTHON_NAMES)
    assert other[0].digest != base.digest
