"""Each run's energy series, trajectory, picture (of the size and view asked for) as the same
run made alone writes them; threads per run change no bit."""

import pathlib
import subprocess
import sys

import pytest

import kelvarin
from conftest import EXAMPLES
from sweep_processes import cluster, run_command

BASE = EXAMPLES / "stable-cluster.kvrn"
VIEW = ("0.5", "0.25", "150")


@pytest.fixture(scope="module")
def scheduler():
    with cluster(2) as (address, _, _):
        yield address


def alone(tmp_path, c1, steps, every):
    scene = kelvarin.Scene.load(BASE)
    scene.set_parameter("C1", c1)
    energies = kelvarin.EnergySeries(tmp_path / f"alone-{c1}.csv", every=every)
    trajectory = kelvarin.Trajectory(tmp_path / f"alone-{c1}.xyz", every=every)
    scene.run(steps, energy_series=energies, trajectory=trajectory, threads=1)
    energies.close()
    trajectory.close()
    return scene, pathlib.Path(energies.path), pathlib.Path(trajectory.path)


def test_energy_series_trajectories_and_pictures_of_each_run(scheduler, tmp_path):
    variations = tmp_path / "v.csv"
    variations.write_text("C1,steps\n0.9,95\n1.1,60\n")
    out = tmp_path / "r.csv"
    result = run_command(BASE, variations, "--out", out, "--scheduler", scheduler,
                         "--save-energies", tmp_path / "e", "--save-trajectories",
                         tmp_path / "t", "--every", "10", "--save-pictures", tmp_path / "p",
                         "--picture-size", "120x80", "--view", ",".join(VIEW),
                         "--threads", "2")
    assert result.returncode == 0, result.stderr
    view = tuple(kelvarin.extended(v) for v in VIEW)
    for run, (c1, steps) in enumerate([("0.9", 95), ("1.1", 60)]):
        scene, energies, trajectory = alone(tmp_path, c1, steps, 10)
        name = f"run-{run:04d}"
        assert (tmp_path / "e" / f"{name}.csv").read_bytes() == energies.read_bytes()
        assert (tmp_path / "t" / f"{name}.xyz").read_bytes() == trajectory.read_bytes()
        assert (tmp_path / "p" / f"{name}.png").read_bytes() == scene._render_png(120, 80, view)
    written = out.read_text().splitlines()
    assert written[0].endswith("picture_file,energy_file,trajectory_file,base_sha256,"
                               "input_sha256")
    assert f"{tmp_path / 'e' / 'run-0001.csv'},{tmp_path / 't' / 'run-0001.xyz'}" in written[2]

    # A resumed sweep writes a lost run's files again, the same.
    (tmp_path / "e" / "run-0001.csv").unlink()
    out.write_text("\n".join(written[:2]) + "\n")
    resumed = run_command(BASE, variations, "--out", out, "--scheduler", scheduler, "--resume",
                          "--save-energies", tmp_path / "e", "--save-trajectories",
                          tmp_path / "t", "--every", "10", "--save-pictures", tmp_path / "p",
                          "--picture-size", "120x80", "--view", ",".join(VIEW),
                          "--threads", "2")
    assert resumed.returncode == 0, resumed.stderr
    assert out.read_text().splitlines() == written
    _, energies, _ = alone(tmp_path, "1.1", 60, 10)
    assert (tmp_path / "e" / "run-0001.csv").read_bytes() == energies.read_bytes()


@pytest.mark.parametrize("option, value, message", [
    ("--picture-size", "0x10", "--picture-size must be a width and a height of 1 to 16384"),
    ("--picture-size", "16385x10", "--picture-size must be a width and a height"),
    ("--picture-size", "10", "'10' is not WIDTHxHEIGHT"),
    ("--view", "0,0,0", "--view must be a turn, a tilt and a zoom"),
    ("--view", "0,0", "'0,0' is not TURN,TILT,ZOOM"),
    ("--every", "0", "--every must be 1 or more"),
    ("--threads", "0", "--threads must be 1 or more"),
    ("--batch", "0", "--batch must be 1 or more"),
])
def test_wrong_output_options_are_refused_before_any_run(tmp_path, option, value, message):
    variations = tmp_path / "v.csv"
    variations.write_text("C1,steps\n1,5\n")
    result = run_command(BASE, variations, "--out", tmp_path / "r.csv", option, value)
    assert result.returncode == 2
    assert message in result.stderr
    assert not (tmp_path / "r.csv").exists()


@pytest.mark.parametrize("option, value", [
    ("video_every", True), ("video_every", 0), ("video_every", None), ("video_every", 1.0),
    ("every", True), ("every", 0), ("threads", False), ("batch", True), ("batch", 0),
])
def test_wrong_whole_numbers_from_python_are_refused_before_any_run(tmp_path, option, value):
    # Any use of the client would fail otherwise than with the sweep's own error.
    with pytest.raises(kelvarin.sweep.SweepError,
                       match=f"^{option}= must be a whole number, 1 or more"):
        kelvarin.sweep(BASE, [{"C1": "1", "steps": 5}], client=object(), progress=False,
                       save_videos=tmp_path / "v", **{option: value})
    assert not (tmp_path / "v").exists()


def test_the_picture_check_loads_nothing_that_draws():
    script = ("import sys\n"
              "from kelvarin.sweep.dispatch import _check_picture\n"
              "from kelvarin.sweep import PYTHON_NAMES\n"
              "_check_picture((120, 80), (0.5, 0.2, 150), PYTHON_NAMES)\n"
              "maps = open('/proc/self/maps').read()\n"
              "print('kelvarin._render' in sys.modules, 'libQt6Gui' in maps)\n")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["False", "False"]


def test_the_largest_side_and_the_smallest_zoom_are_taken():
    from kelvarin.sweep import PYTHON_NAMES
    from kelvarin.sweep.dispatch import _check_picture

    _check_picture((16384, 1), (0, 0, kelvarin.extended("1e-4000")), PYTHON_NAMES)
    with pytest.raises(kelvarin.sweep.SweepError, match="view= must be"):
        _check_picture(None, (0, 0, -kelvarin.extended("1e-4000")), PYTHON_NAMES)


def test_each_run_keeps_its_exact_history(scheduler, tmp_path):
    variations = tmp_path / "v.csv"
    variations.write_text("C1,steps\n0.9,250\n1.1,40\n")
    out = tmp_path / "r.csv"
    arguments = (BASE, variations, "--out", out, "--scheduler", scheduler, "--save-histories",
                 tmp_path / "h")
    result = run_command(*arguments)
    assert result.returncode == 0, result.stderr
    rows = kelvarin.read_results(out)
    for run, (c1, steps) in enumerate([("0.9", 250), ("1.1", 40)]):
        path = tmp_path / "h" / f"run-{run:04d}.kvrh"
        assert rows["history_file"][run] == str(path)
        history = kelvarin.read_history(path)
        assert history.steps == (0, steps)
        # Its last step is the run's final scene, an earlier one the same run stopped there.
        assert history.scene_at(steps).sha256() == rows["sha256"][run]
        scene = kelvarin.Scene.load(BASE)
        scene.set_parameter("C1", c1)
        scene.step(steps // 2)
        assert history.scene_at(steps // 2) == scene
    written = out.read_text().splitlines()
    assert written[0].endswith(",sha256,history_file,base_sha256,input_sha256")

    # A resumed sweep writes a lost run's history again, the same.
    lost = tmp_path / "h" / "run-0001.kvrh"
    before = lost.read_bytes()
    lost.unlink()
    out.write_text("\n".join(written[:2]) + "\n")
    resumed = run_command(*arguments, "--resume")
    assert resumed.returncode == 0, resumed.stderr
    assert out.read_text().splitlines() == written
    assert lost.read_bytes() == before
