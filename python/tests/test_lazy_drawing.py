# `import kelvarin` loads neither Qt nor FFmpeg: kelvarin._render, which draws pictures and
# encodes movies, comes with the first picture or movie, and scenes step and save without it.

import subprocess
import sys

import pytest

# Prints, after each part of the script, whether the drawing module and Qt's and FFmpeg's
# libraries are loaded.
PROBE = (
    "import sys\n"
    "def loaded():\n"
    "    maps = open('/proc/self/maps').read()\n"
    "    print('kelvarin._render' in sys.modules, 'libQt6Gui' in maps, 'libavcodec' in maps)\n"
)


def run(script):
    result = subprocess.run([sys.executable, "-c", PROBE + script], capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return [line.split() for line in result.stdout.splitlines()]


def test_stepping_and_saving_load_nothing_that_draws(tmp_path):
    lines = run("import kelvarin\n"
                "loaded()\n"
                "s = kelvarin.Scene()\n"
                "s.step(3)\n"
                f"s.save({str(tmp_path / 'scene.kvrn')!r})\n"
                "loaded()\n")
    assert lines == [["False", "False", "False"]] * 2


@pytest.mark.parametrize("first", ["s.render(8, 6)", "s._repr_png_()",
                                   "kelvarin.Video(path, width=16, height=16)"])
def test_the_first_picture_or_movie_loads_the_drawing(tmp_path, first):
    lines = run("import kelvarin\n"
                f"path = {str(tmp_path / 'movie.mp4')!r}\n"
                "s = kelvarin.Scene()\n"
                "loaded()\n"
                f"{first}\n"
                "loaded()\n")
    assert lines == [["False", "False", "False"], ["True", "True", "True"]]
