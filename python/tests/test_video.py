"""Movies of runs from Python: the renderer's pictures, frame for frame, over several calls."""

import subprocess

import numpy as np
import pytest

import kelvarin
from conftest import EXAMPLES

CLUSTER = EXAMPLES / "stable-cluster.kvrn"


def test_a_movie_made_in_chunks_equals_the_runners(tmp_path, cli):
    # The runner's lossless movie of 40 steps and the module's, made in four calls.
    start = tmp_path / "start.kvrn"
    kelvarin.Scene.load(CLUSTER).save(start)
    runner = tmp_path / "runner.webm"
    result = cli("run", start, "--steps", 40, "--every", 8, "--video", runner, "--size", "64x48",
                 "--view", "0.4,0.3,150", "--lossless", "--threads", 1)
    assert result.returncode == 0, result.stderr

    scene = kelvarin.Scene.load(start)
    module = tmp_path / "module.webm"
    with kelvarin.Video(module, every=8, width=64, height=48, view=(0.4, 0.3, 150),
                        lossless=True) as video:
        for n in (8, 12, 0, 20):
            scene.step(n, video=video, threads=1)
    assert video.frames == 6 and video.closed
    assert module.read_bytes() == runner.read_bytes()


def test_a_video_is_checked_with_the_other_outputs(tmp_path):
    scene = kelvarin.Scene.load(CLUSTER)
    own = tmp_path / "own.mp4"
    scene.save(own)
    before = own.read_bytes()
    with kelvarin.Video(own) as video:
        with pytest.raises(ValueError, match="video= names the scene's own file"):
            scene.step(2, video=video)
    assert own.read_bytes() == before
    with pytest.raises(ValueError, match="unknown video type '.avi': use .mp4 .H.264. or .webm"):
        kelvarin.Video(tmp_path / "run.avi")
    with pytest.raises(ValueError, match="a video|width|side"):
        kelvarin.Video(tmp_path / "run.mp4", width=0)
    with pytest.raises(OSError, match="File not found"):
        with kelvarin.Video(tmp_path / "none" / "run.mp4") as video:
            scene.step(1, video=video)
    with pytest.raises(TypeError, match="video must be a kelvarin.Video"):
        scene.step(1, video=str(tmp_path / "run.mp4"))
