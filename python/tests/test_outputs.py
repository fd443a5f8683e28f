"""The files a run writes, checked before any is written; numbers that must not turn into NaN;
exact number text."""

import errno
import os
import pickle

import numpy as np
import pytest

import kelvarin
from conftest import EXAMPLES, bits

EACH = "; give each output a file of its own"
OWN = "; give it a file of its own"


@pytest.fixture
def files(tmp_path):
    """A folder with a scene, a file and a hard link to it, a folder, a link to a file that is not
    there yet and a link to the folder itself."""
    (tmp_path / "in.kvrn").write_bytes(b"scene")
    (tmp_path / "old.csv").write_bytes(b"kept")
    os.link(tmp_path / "old.csv", tmp_path / "hard.csv")
    (tmp_path / "sub").mkdir()
    os.symlink(tmp_path / "new.xyz", tmp_path / "link.xyz")
    os.symlink(tmp_path, tmp_path / "alias")
    return tmp_path


def entries(folder):
    return sorted(os.listdir(folder))


# (inputs, outputs, message) with {t} for the folder; a message of None: accepted.
CHECKS = [
    pytest.param([], [("xyz=", "{t}/a.xyz"), ("energy=", "{t}/a.xyz")],
                 "xyz= and energy= both name the file {t}/a.xyz" + EACH, id="same name"),
    pytest.param([], [("xyz=", "{t}/a.xyz"), ("energy=", "{t}/./a.xyz")],
                 "xyz= and energy= both name the file {t}/a.xyz" + EACH, id="./a"),
    pytest.param([], [("xyz=", "{t}/sub/../a.xyz"), ("energy=", "{t}/a.xyz")],
                 "xyz= and energy= both name the file {t}/sub/../a.xyz" + EACH, id="d/../a"),
    pytest.param([], [("xyz=", "{t}/link.xyz"), ("energy=", "{t}/new.xyz")],
                 "xyz= and energy= both name the file {t}/link.xyz" + EACH, id="symbolic link"),
    pytest.param([], [("xyz=", "{t}/old.csv"), ("energy=", "{t}/hard.csv")],
                 "xyz= and energy= both name the file {t}/old.csv" + EACH, id="hard link"),
    pytest.param([("the base scene", "{t}/in.kvrn")], [("out=", "{t}/alias/in.kvrn")],
                 "out= names the base scene, {t}/in.kvrn" + OWN, id="an input"),
    pytest.param([("the base scene", "{t}/in.kvrn"), ("the variations table", "{t}/v.csv")],
                 [("out=", "{t}/r.csv"), ("xyz=", "{t}/v.csv")],
                 "xyz= names the variations table, {t}/v.csv" + OWN, id="the second input"),
    pytest.param([("the base scene", "{t}/in.kvrn")], [("out=", "{t}/in.kvrn", True)], None,
                 id="an input replaced whole"),
    pytest.param([("the base scene", "{t}/in.kvrn")],
                 [("out=", "{t}/r.csv", False), ("xyz=", "{t}/x.xyz")], None, id="apart"),
]


def filled(text, folder):
    return text.replace("{t}", str(folder))


@pytest.mark.parametrize("inputs, outputs, message", CHECKS)
def test_check_outputs_refuses_clashes_and_writes_nothing(files, inputs, outputs, message):
    before = entries(files)
    inputs = [(words, filled(path, files)) for words, path in inputs]
    outputs = [(name, filled(path, files), *rest) for name, path, *rest in outputs]
    if message is None:
        kelvarin.check_outputs(inputs, outputs)
    else:
        with pytest.raises(ValueError) as raised:
            kelvarin.check_outputs(inputs, outputs)
        assert str(raised.value) == filled(message, files)
    assert entries(files) == before
    assert (files / "old.csv").read_bytes() == b"kept"


def test_check_outputs_takes_path_like_names(files):
    with pytest.raises(ValueError, match="both name the file"):
        kelvarin.check_outputs([], [("xyz=", files / "a"), ("energy=", str(files / "a"))])
    with pytest.raises(ValueError, match="names the scene's own file"):
        kelvarin.check_outputs([("the scene's own file", files / "in.kvrn")],
                               [("xyz=", os.fsencode(files / "in.kvrn"))])


@pytest.mark.parametrize("name, code", [
    ("sub", errno.EACCES),  # a folder
    ("missing/x.xyz", errno.ENOENT),
    ("old.csv/x.xyz", errno.ENOENT),  # under a plain file
])
def test_an_output_that_cannot_be_made_raises_oserror_and_nothing_is_left(files, name, code):
    before = entries(files)
    target = str(files / name)
    with pytest.raises(OSError) as raised:
        kelvarin.check_outputs([], [("energy=", files / "good.csv"), ("xyz=", target)])
    assert raised.value.errno == code
    assert raised.value.filename == target
    assert entries(files) == before  # good.csv, tried first, is gone again


@pytest.mark.parametrize("entry", [("xyz=",), ("xyz=", "a", True, 4), "xyz="])
def test_check_outputs_refuses_malformed_entries(entry):
    with pytest.raises((ValueError, TypeError)):
        kelvarin.check_outputs([], [entry])


def test_a_scene_remembers_the_file_it_was_loaded_from_or_saved_to(tmp_path, monkeypatch):
    assert kelvarin.Scene().path is None
    scene = kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn")
    assert scene.path == str(EXAMPLES / "two-groups.kvrn")
    assert kelvarin.Scene.from_record_bytes(scene.record_bytes()).path is None
    assert pickle.loads(pickle.dumps(scene)).path is None

    monkeypatch.chdir(tmp_path)
    scene.save("saved.kvrn")
    assert scene.path == str(tmp_path / "saved.kvrn")
    with pytest.raises(OSError):
        scene.save(tmp_path / "missing" / "x.kvrn")
    assert scene.path == str(tmp_path / "saved.kvrn")  # a failed save leaves it


@pytest.fixture
def saved(tmp_path):
    scene = kelvarin.Scene.load(EXAMPLES / "stable-cluster.kvrn")
    scene.save(tmp_path / "scene.kvrn")
    return scene, tmp_path


@pytest.mark.parametrize("xyz, energy, message", [
    ("{t}/r.txt", "{t}/r.txt", "xyz= and energy= both name the file {t}/r.txt" + EACH),
    ("{t}/r.xyz", "{t}/scene.kvrn",
     "energy= names the scene's own file, {t}/scene.kvrn" + OWN),
    ("{t}/./scene.kvrn", None, "xyz= names the scene's own file, {t}/scene.kvrn" + OWN),
])
def test_step_refuses_clashing_recordings_before_the_first_step(saved, xyz, energy, message):
    scene, folder = saved
    before = scene.record_bytes()
    files_before = {name: (folder / name).read_bytes() for name in entries(folder)}
    with pytest.raises(ValueError) as raised:
        scene.step(5, xyz=filled(xyz, folder),
                   energy=None if energy is None else filled(energy, folder))
    assert str(raised.value) == filled(message, folder)
    assert scene.record_bytes() == before  # no step was taken
    assert {name: (folder / name).read_bytes() for name in entries(folder)} == files_before


def test_step_refuses_an_output_it_cannot_make_before_writing_the_other(saved):
    scene, folder = saved
    before = scene.record_bytes()
    with pytest.raises(OSError) as raised:
        scene.step(5, energy=folder / "e.csv", xyz=folder / "missing" / "r.xyz")
    assert raised.value.errno == errno.ENOENT
    assert raised.value.filename == str(folder / "missing" / "r.xyz")
    assert not (folder / "e.csv").exists()
    assert scene.record_bytes() == before


def test_step_records_beside_its_own_file_and_after_saving_elsewhere(saved):
    scene, folder = saved
    scene.step(2, xyz=folder / "r.xyz", energy=folder / "r.csv")
    assert (folder / "r.xyz").stat().st_size > 0 and (folder / "r.csv").stat().st_size > 0
    # Saved elsewhere, the old file is no longer the scene's own.
    scene.save(folder / "moved.kvrn")
    scene.step(1, energy=folder / "scene.kvrn")
    assert (folder / "scene.kvrn").read_bytes().startswith(b"step")
    with pytest.raises(ValueError, match="scene's own file"):
        scene.step(1, energy=folder / "moved.kvrn")


# --- numbers that must not become NaN ---------------------------------------------------------

def set_dt(scene, value):
    scene.dt = value


def set_c1(scene, value):
    scene.set_parameter("C1", value)


def set_array(name):
    return lambda scene, value: setattr(scene, name, value)


ROW = [1.0, 2.0, 3.0]

BAD_INPUTS = [
    (set_dt, None, TypeError, "dt"),
    (set_c1, None, TypeError, "C1"),
    (set_dt, "abc", ValueError, "dt"),
    (set_c1, "", ValueError, "C1"),
    (set_dt, "NAN", ValueError, "dt"),
    (set_c1, "INF", ValueError, "C1"),
    (set_c1, "-inf", ValueError, "C1"),
    (set_dt, {}, TypeError, "dt"),
    (set_dt, [0.5], TypeError, "dt"),
    (set_c1, (0.5, 0.5), TypeError, "C1"),
    (set_dt, 1 + 2j, TypeError, "dt"),
    (set_c1, np.complex128(1), TypeError, "C1"),
    (set_dt, True, TypeError, "dt"),
    (set_c1, np.bool_(False), TypeError, "C1"),
    (set_dt, np.array([0.5, 0.5]), TypeError, "dt"),
    (set_c1, np.array(None, dtype=object), TypeError, "C1"),
    (set_dt, object(), TypeError, "dt"),
    (set_array("positions"), [[None, None, None]] * 100, TypeError, "positions"),
    (set_array("positions"), np.full((100, 3), None, dtype=object), TypeError, "positions"),
    (set_array("velocities"), np.full((100, 3), "x"), ValueError, "velocities"),
    (set_array("velocities"), np.zeros((100, 3), dtype=complex), TypeError, "velocities"),
    (set_array("positions"), [ROW] * 99 + [[1.0, 2.0]], TypeError, "positions"),  # ragged
    (set_array("positions"), None, TypeError, "positions"),
    (set_array("positions"), np.zeros((3, 100)), ValueError, "positions"),
    (set_array("params"), [[1.0] * 6] * 2 + [[1.0] * 5 + [None]], TypeError, "params"),
    (set_array("params"), np.zeros(18), ValueError, "params"),
    (set_array("present"), [None] * 100, TypeError, "present"),
    (set_array("present"), ["yes"] * 100, TypeError, "present"),
    (lambda scene, value: kelvarin.extended(value), None, TypeError, "value"),
    (lambda scene, value: kelvarin.format_exact(value), [1.0], TypeError, "value"),
    (lambda scene, value: kelvarin.group_of(value), 0, ValueError, "slot"),
    (lambda scene, value: kelvarin.group_of(value), 101, ValueError, "slot"),
    (lambda scene, value: kelvarin.group_of(value), -1, ValueError, "slot"),
]


@pytest.mark.parametrize("setter, value, error, argument", BAD_INPUTS)
def test_a_value_that_is_no_number_is_refused_naming_the_argument(setter, value, error, argument):
    scene = kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn")
    before = scene.record_bytes()
    with pytest.raises(error) as raised:
        setter(scene, value)
    assert type(raised.value) is error
    assert str(raised.value).startswith(argument + " ") or str(raised.value).startswith(
        argument + ":"), str(raised.value)
    assert scene.record_bytes() == before


def test_none_is_named_as_none():
    scene = kelvarin.Scene()
    with pytest.raises(TypeError, match="^dt must be a number, not None$"):
        scene.dt = None
    with pytest.raises(TypeError, match="^C1 must be a number, not None$"):
        scene.set_parameter("C1", None)
    assert scene.record_bytes() == bytes(kelvarin.RECORD_SIZE)


@pytest.mark.parametrize("value, expected", [
    ("0.85", np.longdouble("0.85")),
    (" 1E-3 ", np.longdouble("0.001")),
    (3, np.longdouble(3)),
    (2**63 + 1, np.longdouble("9223372036854775809")),
    (0.1, np.longdouble("0.1")),
    (np.float64(0.1), np.longdouble("0.1")),
    (np.int64(-7), np.longdouble(-7)),
    (np.float32(0.5), np.longdouble("0.5")),
    (np.longdouble(1) / 3, np.longdouble(1) / 3),
    (np.array(np.longdouble(2) / 3), np.longdouble(2) / 3),
    (float("nan"), np.longdouble(float("nan"))),
    (float("-inf"), np.longdouble("-inf")),
    (np.longdouble("inf"), np.longdouble("inf")),
])
def test_numbers_that_worked_keep_working(value, expected):
    scene = kelvarin.Scene()
    scene.dt = value
    scene.set_parameter("G3", value)
    assert bits(scene.dt).tolist() == bits(expected).tolist()
    assert bits(scene.parameter("G3")).tolist() == bits(expected).tolist()


def test_arrays_read_each_number_as_a_typed_number():
    scene = kelvarin.Scene()
    scene.positions = np.full((100, 3), 0.1)  # float64: the decimal it prints as
    assert (scene.positions == kelvarin.extended("0.1")).all()
    scene.velocities = np.full((100, 3), "1.5")  # text: as typed
    assert (scene.velocities == 1.5).all()
    scene.velocities = [[1, 2, 3]] * 100
    assert (scene.velocities[:, 2] == 3).all()
    scene.params = np.ones((3, 6), dtype=np.float32)
    assert (scene.params == 1).all()
    scene.present = np.arange(100) % 2
    assert scene.present.sum() == 50


def test_group_of_every_slot():
    groups = [kelvarin.group_of(slot) for slot in range(1, 101)]
    assert groups == [1] * 50 + [2] * 30 + [3] * 20


# --- exact number text -------------------------------------------------------------------------

@pytest.mark.parametrize("value, text", [
    ("0.1", "0.1"),
    (np.longdouble(1) / 3, "0.33333333333333333334"),
    (np.longdouble(0.1), "0.10000000000000000555"),
    (np.longdouble("-0.0"), "-0"),
    (float("nan"), "NAN"),
    (float("-inf"), "-INF"),
    (np.finfo(np.longdouble).max, "1.189731495357231765E4932"),
])
def test_format_exact(value, text):
    assert kelvarin.format_exact(value) == text


def test_format_exact_reads_back_to_the_same_bits():
    generator = np.random.default_rng(3)
    values = generator.standard_normal(2000).astype(np.longdouble)
    values = values * np.longdouble(10) ** generator.integers(-60, 60, 2000) / 7
    for value in values:
        text = kelvarin.format_exact(value)
        assert bits(kelvarin.extended(text)).tolist() == bits(value).tolist(), text
