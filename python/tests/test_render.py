"""Scene.render and the notebook picture: the runner's pixels, hand-checked taons, and the
sizes and views refused."""

import io
import math
import os
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image

import kelvarin

from conftest import random_scene

LIME, YELLOW, RED = (0, 255, 0), (255, 255, 0), (255, 0, 0)


def one_taon(slot, position=(0, 0, 0)):
    scene = kelvarin.Scene()
    present = np.zeros(kelvarin.MAX_TAONS, dtype=bool)
    present[slot - 1] = True
    scene.present = present
    scene.positions[slot - 1] = position
    return scene


def lit(picture):
    """(y, x) of every pixel that is not black, sorted."""
    return sorted(map(tuple, np.argwhere(picture.any(axis=2)).tolist()))


def decoded(png_bytes):
    return np.asarray(Image.open(io.BytesIO(png_bytes)).convert("RGB"))


@pytest.mark.parametrize("slot, colour", [(1, LIME), (50, LIME), (51, YELLOW), (80, YELLOW),
                                          (81, RED), (100, RED)])
def test_a_taon_at_the_origin_is_a_block_at_the_centre_in_its_colour(slot, colour):
    picture = one_taon(slot).render(41, 31)
    assert picture.shape == (31, 41, 3) and picture.dtype == np.uint8
    # The centre is half of each side, rounded half to even: (20, 16).
    assert lit(picture) == [(16, 20), (16, 21), (17, 20), (17, 21)]
    assert (picture[16:18, 20:22] == colour).all()


@pytest.mark.parametrize("position, view, top_left", [
    ((0.5, 0, -0.25), None, (35, 130)),
    ((0.5, 0, 0), (0, 0, 240), (50, 160)),
    ((0, 0.5, 0), (math.pi / 2, 0, 120), (50, 70)),
    ((0, 0.5, 0), (0, math.pi / 2, "120"), (80, 100)),
    ((0, 0.5, 0), [np.longdouble(0), np.float64(math.pi / 2), 120], (80, 100)),
])
def test_turn_tilt_and_zoom_place_the_taon(position, view, top_left):
    picture = one_taon(7, position).render(201, 101, view)
    y, x = top_left
    assert lit(picture) == [(y, x), (y, x + 1), (y + 1, x), (y + 1, x + 1)]


def test_the_default_size_is_the_windows_view_and_the_scene_is_untouched():
    scene = random_scene(4, 12)
    before = scene.copy()
    picture = scene.render()
    assert picture.shape == (kelvarin._core.DEFAULT_HEIGHT, kelvarin._core.DEFAULT_WIDTH, 3)
    assert (picture == scene.render(kelvarin._core.DEFAULT_WIDTH,
                                    kelvarin._core.DEFAULT_HEIGHT, None)).all()
    assert scene == before


@pytest.mark.parametrize("size, view, options", [
    ((604, 231), None, []),
    ((120, 90), (0.3, -0.2, 150), ["--size", "120x90", "--view=0.3,-0.2,150"]),
    ((33, 200), ("1.25", 0, "60.5"), ["--size", "33x200", "--view", "1.25,0,60.5"]),
])
def test_render_is_the_runners_picture(tmp_path, cli, size, view, options):
    scene = random_scene(11, 40)
    path = tmp_path / "scene.kvrn"
    scene.save(path)
    png = tmp_path / "view.png"
    result = cli("render", path, "--png", png, *options)
    assert result.returncode == 0, result.stderr
    from_runner = decoded(png.read_bytes())
    picture = scene.render(*size, view=view)
    assert picture.shape == from_runner.shape
    assert (picture == from_runner).all()
    assert picture.any()  # taons were drawn, not two black pictures
    if view is None:
        # The notebook picture is the runner's default one, byte for byte.
        assert scene._repr_png_() == png.read_bytes()


@pytest.mark.parametrize("width, height, error, message", [
    (0, 10, ValueError, "from 1 to 16384 pixels (got 0x10)"),
    (10, -1, ValueError, "from 1 to 16384 pixels (got 10x-1)"),
    (16385, 1, ValueError, "from 1 to 16384 pixels (got 16385x1)"),
    (2 ** 70, 1, ValueError, "from 1 to 16384 pixels (got 9223372036854775807x1)"),
    (10.0, 10, TypeError, "width must be a whole number, not float"),
    (10, True, TypeError, "height must be a whole number, not bool"),
    (10, "10", TypeError, "height must be a whole number, not str"),
])
def test_bad_sizes_are_refused(width, height, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
        one_taon(1).render(width, height)


@pytest.mark.parametrize("view, error, message", [
    ((0, 0, 0), ValueError, "zoom must be a finite number greater than 0 \\(got 0\\)"),
    ((0, 0, -3), ValueError, "zoom must be a finite number greater than 0 \\(got -3\\)"),
    ((float("nan"), 0, 120), ValueError, "turn and tilt must be finite numbers"),
    ((0, float("inf"), 120), ValueError, "turn and tilt must be finite numbers"),
    ((0, 0), TypeError, "view must be None or a \\(turn, tilt, zoom\\) tuple, not tuple"),
    ("0,0,120", TypeError, "view must be None or a \\(turn, tilt, zoom\\) tuple, not str"),
    (120, TypeError, "view must be None or a \\(turn, tilt, zoom\\) tuple, not int"),
    ((0, None, 120), TypeError, "view's tilt must be a number, not None"),
    ((0, 0, "wide"), ValueError, "wide"),
])
def test_bad_views_are_refused(view, error, message):
    with pytest.raises(error, match=message):
        one_taon(1).render(10, 10, view)


def test_pictures_start_qt_offscreen_only_when_asked_for():
    # In a process of its own: the first picture starts Qt, once, and keeps a platform named.
    script = (
        "import os, ctypes, kelvarin\n"
        "libc = ctypes.CDLL(None); libc.getenv.restype = ctypes.c_char_p\n"
        "print(libc.getenv(b'QT_QPA_PLATFORM'))\n"
        "s = kelvarin.Scene(); s.render(5, 5); s.render(6, 6)\n"
        "print(libc.getenv(b'QT_QPA_PLATFORM'))\n"
    )
    environment = {k: v for k, v in os.environ.items() if k != "QT_QPA_PLATFORM"}
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         env=environment, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["None", "b'offscreen'"]
    environment["QT_QPA_PLATFORM"] = "minimal"
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         env=environment, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["b'minimal'", "b'minimal'"]
