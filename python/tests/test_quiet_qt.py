"""Pictures start Qt without a desktop session (no display, often no XDG_RUNTIME_DIR): Qt's notes
about that never reach the standard error of the module's user or of the runner."""

import os
import subprocess
import sys

from conftest import EXAMPLES

SCENE = EXAMPLES / "easy-square.kvrn"


def without_session():
    return {k: v for k, v in os.environ.items() if k not in ("XDG_RUNTIME_DIR", "QT_QPA_PLATFORM")}


def test_the_modules_first_picture_and_movie_write_nothing_to_standard_error(tmp_path):
    code = ("import sys, kelvarin\n"
            "scene = kelvarin.Scene.load(sys.argv[1])\n"
            "assert scene.render(32, 24).shape == (24, 32, 3)\n"
            "assert scene._repr_png_().startswith(b'\\x89PNG')\n"
            "with kelvarin.Video(sys.argv[2], every=1, width=32, height=24) as video:\n"
            "    scene.step(2, video=video)\n")
    result = subprocess.run([sys.executable, "-c", code, str(SCENE), str(tmp_path / "m.webm")],
                            capture_output=True, text=True, timeout=120, env=without_session())
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""


def test_the_runners_picture_writes_nothing_to_standard_error(tmp_path):
    path = os.environ.get("KELVARIN_CLI")
    if not path:
        import pytest

        pytest.skip("KELVARIN_CLI names no built kelvarin-cli")
    picture = tmp_path / "scene.png"
    result = subprocess.run([path, "render", str(SCENE), "--png", str(picture)],
                            capture_output=True, text=True, timeout=120, env=without_session())
    assert result.returncode == 0, result.stderr
    assert picture.stat().st_size > 0
    assert result.stderr == ""


def test_a_real_error_of_the_runner_still_reaches_standard_error(tmp_path):
    path = os.environ.get("KELVARIN_CLI")
    if not path:
        import pytest

        pytest.skip("KELVARIN_CLI names no built kelvarin-cli")
    result = subprocess.run([path, "render", str(tmp_path / "missing.kvrn"), "--png",
                             str(tmp_path / "p.png")],
                            capture_output=True, text=True, timeout=120, env=without_session())
    assert result.returncode != 0
    assert "missing.kvrn" in result.stderr
