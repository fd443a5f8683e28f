"""Scenes between numpy and files: every value's ten bytes pass unchanged both ways."""

import pickle

import numpy as np
import pytest

import kelvarin
from conftest import EXAMPLES, bits

RECORD = kelvarin.RECORD_SIZE
SCALARS, X, PRESENT, RESERVED_AFTER_SCALARS, RESERVED_AT_END = 0, 192, 6192, 190, 6292
ARRAYS = {"X": 192, "Y": 1192, "Z": 2192, "V": 3192, "U": 4192, "W": 5192}


def extended_bytes(sign, exponent, significand):
    return significand.to_bytes(8, "little") + ((sign << 15) | exponent).to_bytes(2, "little")


# Encodings a plain float conversion would change or refuse: NaN payloads, signalling NaNs,
# pseudo-NaNs, infinities, denormals, pseudo-denormals, unnormals, -0.
SPECIALS = [
    extended_bytes(0, 0x7FFF, 0x8000_0000_0000_1234),  # signalling NaN with a payload
    extended_bytes(1, 0x7FFF, 0xC000_0000_00AB_CDEF),  # quiet NaN, negative, with a payload
    extended_bytes(0, 0x7FFF, 0x0000_0000_0000_0001),  # pseudo-NaN
    extended_bytes(0, 0x7FFF, 0x8000_0000_0000_0000),  # +infinity
    extended_bytes(1, 0x7FFF, 0x0000_0000_0000_0000),  # pseudo-infinity
    extended_bytes(0, 0x0000, 0x0000_0000_0000_0001),  # smallest denormal
    extended_bytes(1, 0x0000, 0x7FFF_FFFF_FFFF_FFFF),  # largest denormal, negative
    extended_bytes(0, 0x0000, 0x8000_0000_0000_0001),  # pseudo-denormal
    extended_bytes(0, 0x3FFF, 0x4000_0000_0000_0000),  # unnormal
    extended_bytes(1, 0x0000, 0x0000_0000_0000_0000),  # -0
    extended_bytes(0, 0x7FFE, 0xFFFF_FFFF_FFFF_FFFF),  # largest finite
]


def make_record(seed, present_byte=1, reserved=b"\0" * 6):
    """A record of random ten-byte values with every special encoding among them."""
    rng = np.random.default_rng(seed)
    record = bytearray(rng.integers(0, 256, RECORD, dtype=np.uint8).tobytes())
    slots = list(range(19)) + [19 + n for n in range(600)]
    for n, special in enumerate(SPECIALS):
        for slot in rng.choice(slots, size=3, replace=False):
            where = 10 * slot if slot < 19 else X + 10 * (slot - 19)
            record[where:where + 10] = special
    present = rng.random(100) < 0.6
    record[PRESENT:PRESENT + 100] = bytes(present_byte if p else 0 for p in present)
    record[RESERVED_AFTER_SCALARS:RESERVED_AFTER_SCALARS + 2] = reserved[:2]
    record[RESERVED_AT_END:RESERVED_AT_END + 4] = reserved[2:]
    return bytes(record)


def record_values(record, offset, count):
    return np.frombuffer(record, dtype=np.uint8, count=10 * count, offset=offset).reshape(count, 10)


def columns(record, names):
    return np.stack([record_values(record, ARRAYS[n], 100) for n in names], axis=1).reshape(-1, 10)


@pytest.mark.parametrize("seed", [1, 2, 3, 4])
def test_load_shows_each_value_of_the_file_bit_for_bit(tmp_path, seed):
    record = make_record(seed)
    path = tmp_path / "scene.kvrn"
    path.write_bytes(record)
    scene = kelvarin.Scene.load(path)

    assert (bits(scene.positions) == columns(record, "XYZ")).all()
    assert (bits(scene.velocities) == columns(record, "VUW")).all()
    assert (bits(scene.params) == record_values(record, 10, 18)).all()
    assert (bits(scene.dt) == record_values(record, 0, 1)).all()
    assert (scene.present == (np.frombuffer(record, np.uint8, 100, PRESENT) != 0)).all()
    for name, n in zip(kelvarin.PARAMETER_NAMES, range(1, 19)):
        assert (bits(scene.parameter(name)) == record_values(record, 10 * n, 1)).all()
    # numpy's own padding bytes are zero, so equal values compare equal as bytes too.
    raw = scene.positions.reshape(-1).view(np.uint8).reshape(-1, 16)
    assert not raw[:, 10:].any()


@pytest.mark.parametrize("seed", [5, 6, 7])
def test_values_set_from_numpy_reach_the_file_bit_for_bit(tmp_path, seed):
    record = make_record(seed)
    source = kelvarin.Scene.from_record_bytes(record)
    arrays = {name: np.array(getattr(source, name)) for name in
              ("params", "present", "positions", "velocities")}
    dt = source.dt

    scene = kelvarin.Scene()
    scene.dt = dt
    for name, value in arrays.items():
        setattr(scene, name, value)
    assert scene.record_bytes() == record

    path = tmp_path / "written.kvrn"
    scene.save(path)
    assert path.read_bytes() == record
    again = kelvarin.Scene.load(path)
    for name, value in arrays.items():
        if value.dtype == np.longdouble:
            assert (bits(getattr(again, name)) == bits(value)).all()
    assert (bits(again.dt) == bits(dt)).all()


@pytest.mark.parametrize("present_byte, reserved", [
    (1, b"\0" * 6), (0xFF, b"\x01\x02\x03\x04\x05\x06"), (0x2A, b"\xff" * 6)])
def test_load_then_save_gives_the_same_file(tmp_path, present_byte, reserved):
    record = make_record(11, present_byte, reserved)
    path = tmp_path / "scene.kvrn"
    path.write_bytes(record)
    scene = kelvarin.Scene.load(str(path))
    # Re-setting the same presence keeps each slot's stored byte.
    scene.present = scene.present
    scene.save(tmp_path / "copy.kvrn")
    assert (tmp_path / "copy.kvrn").read_bytes() == record
    assert scene.record_bytes() == record
    assert pickle.loads(pickle.dumps(scene)).record_bytes() == record


def test_an_empty_scene_is_all_zero():
    scene = kelvarin.Scene()
    assert scene.record_bytes() == bytes(RECORD)
    assert not scene.present.any()
    assert scene.positions.shape == (100, 3) and scene.velocities.shape == (100, 3)
    assert scene.params.shape == (3, 6)
    assert all(a.dtype == np.longdouble for a in (scene.positions, scene.velocities, scene.params))
    assert type(scene.dt) is np.longdouble


@pytest.mark.parametrize("name, change", [
    ("positions", "s.positions[3] = (1, 2, 3)"),
    ("positions", "s.positions[3][0] = 1"),
    ("positions", "s.positions[:, 0] += 1"),
    ("velocities", "s.velocities *= 0.5"),
    ("velocities", "v = s.velocities[4]; v += 1"),
    ("positions", "np.add(s.positions, 1, out=s.positions)"),
    ("params", "s.params[0, 2] = '0.9'"),
    ("present", "s.present[5] = False"),
])
def test_array_changes_reach_the_scene_through_its_setters(name, change):
    scene = kelvarin.Scene.load(kelvarin_example("stable-cluster"))
    expected = kelvarin.Scene.load(kelvarin_example("stable-cluster"))
    # The same change made on a plain copy and assigned whole through the setter.
    whole = {"s": type("Copies", (), {n: getattr(expected, n).copy()
                                      for n in ("positions", "velocities", "params", "present")})(),
             "np": np}
    exec(change, {"np": np}, {"s": scene})
    exec(change, whole, whole)
    setattr(expected, name, getattr(whole["s"], name))
    assert scene.record_bytes() == expected.record_bytes()
    # The setter set the next-step values as well: the two step alike.
    scene.step(3, threads=1)
    expected.step(3, threads=1)
    assert scene.record_bytes() == expected.record_bytes()
    assert scene.record_bytes() != kelvarin.Scene.load(kelvarin_example("stable-cluster")).record_bytes()


def test_arithmetic_and_copies_of_a_scenes_array_do_not_reach_it():
    scene = kelvarin.Scene.load(kelvarin_example("stable-cluster"))
    before = scene.record_bytes()
    doubled = scene.positions * 2
    copied = scene.positions.copy()
    doubled[0] = 5
    copied[0] = 5
    assert type(doubled) is np.ndarray and type(copied) is np.ndarray
    assert scene.record_bytes() == before


@pytest.mark.parametrize("name, value, error", [
    ("params", np.zeros((6, 3)), ValueError),
    ("positions", np.zeros((100, 2)), ValueError),
    ("velocities", np.zeros(300), ValueError),
    ("present", np.zeros(99, dtype=bool), ValueError),
    ("positions", [["a", "b", "c"]] * 100, ValueError),
])
def test_a_wrong_shape_or_type_is_refused_and_changes_nothing(name, value, error):
    scene = kelvarin.Scene.load(kelvarin_example("two-groups"))
    before = scene.record_bytes()
    with pytest.raises(error):
        setattr(scene, name, value)
    assert scene.record_bytes() == before


@pytest.mark.parametrize("text", ["0.85", "0.1", "1e-5", "-2.5E-7", "2.718", "123456789.123456789",
                                  "1e4000", "3"])
def test_scalars_read_like_typed_numbers(text):
    # numpy reads text with the C library's correctly rounded strtold: the nearest value.
    expected = np.longdouble(text)
    assert bits(kelvarin.extended(text)).tolist() == bits(expected).tolist()
    scene = kelvarin.Scene()
    scene.dt = text
    scene.set_parameter("c2", text)
    assert bits(scene.dt).tolist() == bits(expected).tolist()
    assert bits(scene.parameter("C2")).tolist() == bits(expected).tolist()


@pytest.mark.parametrize("number, text", [(0.85, "0.85"), (1e-05, "1e-05"), (0.001, "0.001"),
                                          (3, "3"), (2.5e+20, "2.5e+20")])
def test_python_numbers_mean_the_decimal_they_print_as(number, text):
    assert bits(kelvarin.extended(number)).tolist() == bits(np.longdouble(text)).tolist()


@pytest.mark.parametrize("text, message", [
    ("abc", "'abc' is not a valid floating point value"),
    ("1,5", "'1,5' is not a valid floating point value"),
    ("NAN", "'NAN' is not a valid floating point value"),
])
def test_text_that_is_no_number_gets_the_programs_message(text, message):
    scene = kelvarin.Scene()
    with pytest.raises(ValueError, match=message):
        scene.dt = text
    with pytest.raises(KeyError, match="no parameter named 'H1'"):
        scene.set_parameter("H1", 1)


def kelvarin_example(name):
    return EXAMPLES / f"{name}.kvrn"
