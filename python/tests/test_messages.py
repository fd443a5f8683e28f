"""Every wrong argument is named with what it must be; files that hold no scene are said so."""

import numpy as np
import pytest

import kelvarin

from conftest import EXAMPLES

CLUSTER = EXAMPLES / "stable-cluster.kvrn"
BIGGEST = 2**63 - 1


def scene():
    return kelvarin.Scene.load(CLUSTER)


WRONG_WHOLE_NUMBERS = [
    # (call, error, message)
    (lambda s: s.step(1.5), TypeError, r"n must be a whole number 0 or more, not float \(1.5\)"),
    (lambda s: s.step(True), TypeError, r"n must be a whole number 0 or more, not a truth value"),
    (lambda s: s.step(np.bool_(True)), TypeError, r"n must be a whole number .* truth value"),
    (lambda s: s.step("3"), TypeError, r"n must be a whole number 0 or more, not str"),
    (lambda s: s.step(None), TypeError, r"n must be a whole number 0 or more, not NoneType"),
    (lambda s: s.step(-1), ValueError, r"n must be 0 or more \(got -1\)"),
    (lambda s: s.step(2**63), ValueError,
     rf"n must be from 0 to {BIGGEST} \(got {2**63}\)"),
    (lambda s: s.step(-2**63 - 1), ValueError, r"n must be 0 or more"),
    (lambda s: s.run(1.0), TypeError, r"n must be a whole number 0 or more, not float"),
    (lambda s: s.run(3, every=0), ValueError, r"every must be 1 or more \(got 0\)"),
    (lambda s: s.run(3, every=2.0), TypeError, r"every must be a whole number 1 or more"),
    (lambda s: s.step(3, every=False), TypeError, r"every must be .* truth value"),
    (lambda s: s.step(3, threads=0), ValueError, r"threads must be from 1 to 64 \(got 0\)"),
    (lambda s: s.step(3, threads=65), ValueError, r"threads must be from 1 to 64 \(got 65\)"),
    (lambda s: s.step(3, threads=2.0), TypeError, r"threads must be a whole number from 1 to 64"),
    (lambda s: setattr(s, "step_count", 1.5), TypeError, r"step_count must be a whole number"),
    (lambda s: setattr(s, "step_count", -1), ValueError, r"step_count must be 0 or more"),
    (lambda s: kelvarin.Trajectory("t.xyz", every=2.5), TypeError,
     r"every must be a whole number 1 or more, not float"),
    (lambda s: kelvarin.EnergySeries("e.csv", every=True), TypeError,
     r"every must be .* truth value"),
]


@pytest.mark.parametrize("call, error, message", WRONG_WHOLE_NUMBERS)
def test_a_wrong_whole_number_is_named_with_what_it_must_be(call, error, message, tmp_path,
                                                           monkeypatch):
    monkeypatch.chdir(tmp_path)
    s = scene()
    with pytest.raises(error, match=message):
        call(s)
    assert s.step_count == 0  # nothing ran


@pytest.mark.parametrize("call, count", [
    (lambda s: s.step(np.int64(3)), 3),
    (lambda s: s.step(np.uint8(2)), 2),
    (lambda s: s.step(0), 0),
    (lambda s: s.run(4, every=np.int32(2), threads=np.int16(1)), 4),
    (lambda s: setattr(s, "step_count", BIGGEST), BIGGEST),
])
def test_whole_numbers_of_any_integer_type_are_taken(call, count):
    s = scene()
    call(s)
    assert s.step_count == count


@pytest.mark.parametrize("size", [0, 17, kelvarin.RECORD_SIZE - 1])
def test_a_file_too_short_for_a_scene_is_said_to_be_no_scene_file(tmp_path, size):
    path = tmp_path / "table.csv"
    path.write_bytes(b"x" * size)
    with pytest.raises(kelvarin.NotASceneFile) as caught:
        kelvarin.Scene.load(path)
    assert str(caught.value) == (f"{path}: not a scene file: {size} bytes, a scene has "
                                 f"{kelvarin.RECORD_SIZE}")
    assert caught.value.filename == str(path) and caught.value.size == size
    # Both what catches a file's trouble and what catches a wrong value catch it.
    assert isinstance(caught.value, OSError) and isinstance(caught.value, ValueError)


def test_a_file_of_a_whole_record_loads(tmp_path):
    path = tmp_path / "exact.kvrn"
    path.write_bytes(CLUSTER.read_bytes()[:kelvarin.RECORD_SIZE])
    assert kelvarin.Scene.load(path) == scene()


def test_a_folder_is_said_to_be_a_folder(tmp_path):
    with pytest.raises(IsADirectoryError, match="is a folder, not a scene file") as caught:
        kelvarin.Scene.load(tmp_path)
    assert caught.value.filename == str(tmp_path)
    with pytest.raises(FileNotFoundError):
        kelvarin.Scene.load(tmp_path / "missing.kvrn")


@pytest.mark.parametrize("value", ["1e5000", "-1e5000", " 2.5E+4933 ", 10**5000, 2**16384,
                                   -2**16385], ids=["1e5000", "-1e5000", "2.5E+4933", "10^5000",
                                                    "2^16384", "-2^16385"])
def test_a_number_beyond_the_largest_is_out_of_range(value):
    with pytest.raises(ValueError, match=r"^C1: .*out of range \(the largest number is about "
                                         r"1.19e4932\)"):
        scene().set_parameter("C1", value)


@pytest.mark.parametrize("value", ["1e4932", "1e-5000", 2**16383],
                         ids=["1e4932", "1e-5000", "2^16383"])
def test_a_number_within_the_range_is_taken(value):
    s = scene()
    s.set_parameter("C1", value)
    assert np.isfinite(s.parameter("C1"))


@pytest.mark.parametrize("text", ["1_0", "0x10", "inf", "one", "1e", ""])
def test_text_that_is_no_number_is_not_called_out_of_range(text):
    with pytest.raises(ValueError, match="C1: .*not a valid floating point value"):
        scene().set_parameter("C1", text)
