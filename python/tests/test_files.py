"""File errors: OSError subclasses with the program's message and the file's name."""

import errno
import os

import pytest

import kelvarin
from conftest import EXAMPLES


def missing_file(folder):
    return folder / "no-such.kvrn"


def a_folder(folder):
    (folder / "folder.kvrn").mkdir()
    return folder / "folder.kvrn"


def short_file(folder):
    (folder / "short.kvrn").write_bytes(bytes(kelvarin.RECORD_SIZE - 1))
    return folder / "short.kvrn"


def in_missing_folder(folder):
    return folder / "nowhere" / "scene.kvrn"


def through_a_file(folder):
    (folder / "plain").write_text("x")
    return folder / "plain" / "scene.kvrn"


@pytest.mark.parametrize("place, kind, message", [
    (missing_file, FileNotFoundError, "File not found"),
    (in_missing_folder, FileNotFoundError, "File not found"),
    (through_a_file, FileNotFoundError, "File not found"),
    (a_folder, IsADirectoryError, "is a folder, not a scene file"),
    (short_file, kelvarin.NotASceneFile,
     f"not a scene file: {kelvarin.RECORD_SIZE - 1} bytes, a scene has {kelvarin.RECORD_SIZE}"),
])
def test_loading(tmp_path, place, kind, message):
    path = place(tmp_path)
    with pytest.raises(kind) as raised:
        kelvarin.Scene.load(path)
    assert type(raised.value) is kind
    assert raised.value.strerror == message
    assert raised.value.filename == str(path)
    assert str(path) in str(raised.value) and message in str(raised.value)


@pytest.mark.parametrize("place, kind, message", [
    (in_missing_folder, FileNotFoundError, "File not found"),
    (through_a_file, FileNotFoundError, "File not found"),
    (a_folder, PermissionError, "File access denied"),
])
def test_saving_leaves_the_scene_and_the_place_as_they_were(tmp_path, place, kind, message):
    scene = kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn")
    path = place(tmp_path)
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(kind) as raised:
        scene.save(path)
    assert raised.value.strerror == message
    assert raised.value.filename == str(path)
    assert sorted(os.listdir(tmp_path)) == before  # no temporary file left behind


@pytest.mark.parametrize("output", ["xyz", "energy"])
@pytest.mark.parametrize("place, kind, message, number", [
    (in_missing_folder, FileNotFoundError, "File not found", errno.ENOENT),
    (a_folder, PermissionError, "File access denied", errno.EACCES),
])
def test_a_recording_that_cannot_start_stops_the_run_before_its_first_step(
        tmp_path, output, place, kind, message, number):
    scene = kelvarin.Scene.load(EXAMPLES / "two-groups.kvrn")
    before = scene.record_bytes()
    path = place(tmp_path)
    with pytest.raises(kind) as raised:
        scene.step(5, **{output: path})
    assert (raised.value.errno, raised.value.strerror) == (number, message)
    assert raised.value.filename == str(path)
    assert scene.record_bytes() == before

