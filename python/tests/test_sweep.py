"""Sweeps on Dask: the same rows as the runs made one by one, whatever happens to a worker, to
the sweep's own process or to its results file."""

import contextlib
import hashlib
import os
import pathlib
import signal
import subprocess
import threading
import time

import numpy as np
import pandas as pd
import psutil
import pytest

import kelvarin
from kelvarin import sweep as sweeps
from conftest import EXAMPLES
from sweep_processes import PYTHON, data_rows, free_port, run_command, start_command

BASE = EXAMPLES / "stable-cluster.kvrn"

# Eight runs: C, D and the time step varied, cooling on and off, and one run that fails (a zero
# length parameter divides by zero in its first step).
EIGHT = [
    {"C1": "0.8", "steps": 400},
    {"C1": "0.9", "steps": 400, "cool": "yes"},
    {"C1": "1", "steps": 400},
    {"C1": "1.1", "steps": 300, "cool": "1"},
    {"C1": "1.2", "D1": "9.5", "steps": 400},
    {"dt": "0.002", "steps": 250},
    {"B1": "0", "steps": 100},
    {"C1": "0.95", "dt": "0.0005", "steps": 500, "cool": "on"},
]


def one_by_one(base, variations, default_steps=None):
    """What each run gives on its own: (sha256, failed step, message, diagnostics, positions)."""
    results = []
    for variation in variations:
        scene = kelvarin.Scene.load(base)
        for name, value in variation.items():
            if name not in ("steps", "cool"):
                scene.set_parameter(name, value)
        cool = str(variation.get("cool", "0")).lower() in ("1", "yes", "on", "true")
        failed = (None, "")
        try:
            scene.step(int(variation.get("steps", default_steps)), cool=cool, threads=2)
        except kelvarin.StepError as error:
            failed = (error.step, error.message)
        try:
            figures = scene.diagnostics()
        except FloatingPointError:
            figures = None
        results.append((scene.sha256(), *failed, figures, scene.positions[scene.present]))
    return results


@pytest.fixture(scope="module")
def client():
    from distributed import Client

    with sweeps.LocalCluster(2) as cluster, Client(cluster.address) as connected:
        cluster.wait_for_workers(connected)
        yield connected


def test_eight_runs_on_two_workers_equal_the_runs_one_by_one(client):
    results = kelvarin.sweep(BASE, EIGHT, client=client, progress=None)
    expected = one_by_one(BASE, EIGHT)

    assert list(results["run"]) == list(range(8))
    assert list(results.columns[:21]) == ["run", *sweeps.SCALAR_COLUMNS, "steps"]
    for row, (sha, failed_step, message, figures, positions) in zip(
            results.itertuples(), expected):
        assert row.sha256 == sha
        assert (None if pd.isna(row.failed_step) else row.failed_step) == failed_step
        assert row.error == message
        assert row.status == ("ok" if not message else "failed")
        if figures is None:  # the state's diagnostics divide by zero too
            assert all(np.isnan(getattr(row, name)) for name in sweeps.FIGURE_COLUMNS)
            assert np.isnan(row.max_radius)
            continue
        for name in sweeps.FIGURE_COLUMNS:
            assert getattr(row, name) == figures[name]
        assert row.present == figures["present"]
        center = np.array([figures["center_x"], figures["center_y"], figures["center_z"]],
                          dtype=float)
        radius = np.linalg.norm(positions.astype(float) - center, axis=1).max()
        assert float(row.max_radius) == pytest.approx(radius, rel=1e-12)
    assert list(results["failed_step"].isna()) == [True] * 6 + [False, True]
    assert results["total"].dtype == np.longdouble
    # Every parameter holds the value the run used, exactly, the base scene's where not varied.
    base = kelvarin.Scene.load(BASE)
    assert results["C1"][3] == kelvarin.format_exact(kelvarin.extended("1.1"))
    assert results["C1"][5] == kelvarin.format_exact(base.parameter("C1"))
    assert list(results["G3"]) == [kelvarin.format_exact(base.parameter("G3"))] * 8
    assert [kelvarin.extended(v) for v in results["dt"]][5] == kelvarin.extended("0.002")


def test_the_cluster_listens_only_on_the_loopback_address(client):
    info = client.scheduler_info()
    addresses = [info["address"], *info["workers"]]
    assert all(a.startswith("tcp://127.0.0.1:") for a in addresses), addresses
    workers = client.run(os.getpid)
    assert len(workers) == 2 and os.getpid() not in workers.values()
    processes = [os.getpid(), *workers.values()]
    listening = [c.laddr for pid in processes
                 for c in psutil.Process(pid).connections(kind="inet")
                 if c.status == psutil.CONN_LISTEN]
    assert len(listening) >= 3  # the scheduler and the two workers, with their web servers
    assert all(address.ip == "127.0.0.1" for address in listening), listening


def tables(folder):
    """One table of four runs in every form a sweep takes."""
    texts = [{"C1": "0.85", "steps": "120"}, {"C1": "1.05", "steps": "120", "cool": "true"},
             {"dt": "0.0015", "steps": "80"}, {"G1": "31", "C1": "1", "steps": "100"}]
    csv = folder / "variations.csv"
    pd.DataFrame(texts).to_csv(csv, index=False)
    floats = [{name: (float(v) if name not in ("steps", "cool") else v) for name, v in row.items()}
              for row in texts]
    return {
        "csv file": (csv, texts),
        "dicts of text": (texts, texts),
        "dicts of floats": (floats, texts),
        "data frame": (pd.DataFrame(floats), texts),
        "longdoubles": ([{n: (kelvarin.extended(v) if n not in ("steps", "cool") else v)
                          for n, v in row.items()} for row in texts], texts),
    }


@pytest.mark.parametrize("form", ["csv file", "dicts of text", "dicts of floats", "data frame",
                                  "longdoubles"])
def test_every_form_of_the_table_gives_the_same_runs(client, tmp_path, form):
    table, texts = tables(tmp_path)[form]
    results = sweeps.sweep(BASE, table, client=client, progress=None)
    assert list(results["sha256"]) == [r[0] for r in one_by_one(BASE, texts)]


def test_runs_that_differ_in_a_parameters_last_bit_are_each_run(client):
    one = kelvarin.extended("1")
    table = [{"C1": one, "steps": 200},
             {"C1": np.nextafter(one, np.longdouble(2)), "steps": 200},
             {"C1": one, "steps": 200}]
    results = sweeps.sweep(BASE, table, client=client, progress=None)
    expected = [r[0] for r in one_by_one(BASE, table)]
    assert list(results["sha256"]) == expected
    assert expected[0] != expected[1] and expected[0] == expected[2]
    assert results["C1"][0] != results["C1"][1]  # the text tells the last bit too


def test_a_results_file_runs_again_as_a_variations_table(client, tmp_path):
    out = tmp_path / "results.csv"
    table = [{"C1": kelvarin.extended("1") + kelvarin.extended("1e-18"), "steps": 60},
             {"A1": "1e4000", "steps": 3}, {"dt": "0.0007", "cool": "1", "steps": 50}]
    first = kelvarin.sweep(BASE, table, out=out, client=client, progress=None)
    assert first["A1"][1] == "1E4000"
    written = pd.read_csv(out, dtype=str, keep_default_na=False)
    assert written["A1"][1] == "1E4000"
    again = kelvarin.sweep(BASE, out, out=tmp_path / "again.csv", client=client, progress=None)
    assert list(again["sha256"]) == list(first["sha256"])
    assert (tmp_path / "again.csv").read_bytes() == out.read_bytes()


def test_stop_conditions_are_columns_and_the_reason_is_in_the_results(client, tmp_path):
    table = [{"steps": 300, "cool": 1, "max_drift": "1e-3", "check_every": 10},
             {"steps": 300, "escape": "0.5", "check_every": 5},
             {"steps": 40, "escape": "1000"}]
    results = kelvarin.sweep(BASE, table, client=client, progress=None)
    for row, variation in zip(results.itertuples(), table):
        scene = kelvarin.Scene.load(BASE)
        done = scene.run(variation["steps"], cool=bool(variation.get("cool")),
                         escape=variation.get("escape"), max_drift=variation.get("max_drift"),
                         every=variation.get("check_every", 1), threads=1)
        assert (row.steps_done, row.stopped) == tuple(done)
        assert row.sha256 == scene.sha256()
    assert list(results["stopped"]) == ["max_drift", "escape", "completed"]
    assert results["escape"][1] == "0.5" and results["max_drift"][1] == ""


def test_an_unreachable_scheduler_is_named_within_the_timeout(tmp_path):
    address = f"tcp://127.0.0.1:{free_port()}"
    earlier = tmp_path / "results.csv"
    earlier.write_text("the results of an earlier sweep\n")
    started = time.monotonic()
    with pytest.raises(sweeps.SchedulerError, match=f"no Dask scheduler answered at {address} "
                                                    "within 1.5 s"):
        kelvarin.sweep(BASE, [{"steps": 1}], out=earlier, scheduler=address, timeout=1.5,
                       progress=False)
    assert time.monotonic() - started < 10
    assert earlier.read_text() == "the results of an earlier sweep\n"


@pytest.mark.parametrize("given", ["scheduler", "client"])
def test_a_scheduler_without_workers_is_named_within_the_timeout(given):
    from distributed import Client, LocalCluster

    with LocalCluster(n_workers=0, host="127.0.0.1", dashboard_address=None) as empty:
        started = time.monotonic()
        with contextlib.ExitStack() as stack:
            where = ({"scheduler": empty.scheduler_address} if given == "scheduler"
                     else {"client": stack.enter_context(Client(empty.scheduler_address))})
            with pytest.raises(sweeps.SchedulerError,
                               match=f"the Dask scheduler at {empty.scheduler_address} has no "
                                     "workers: none joined within 1 s"):
                kelvarin.sweep(BASE, [{"steps": 1}], timeout=1, progress=False, **where)
        assert time.monotonic() - started < 10


@pytest.mark.parametrize("retries", [0, 2])
def test_a_killed_workers_runs_are_done_again_as_retries_allows(retries):
    from distributed import Client

    # Runs of a second or so each, so a worker is killed in the middle of one.
    table = [{"C1": c, "steps": 9000} for c in ("0.9", "0.95", "1", "1.05", "1.1", "1.15")]
    with sweeps.LocalCluster(2, retries=retries) as cluster, Client(cluster.address) as client:
        cluster.wait_for_workers(client)
        pids = client.run(os.getpid)
        outcome = {}
        runner = threading.Thread(target=lambda: outcome.update(
            results=sweeps.sweep(BASE, table, client=client, progress=None)))
        runner.start()
        victim, lost = None, []
        deadline = time.monotonic() + 60
        while victim is None and time.monotonic() < deadline:
            busy = [address for address, keys in client.processing().items() if keys]
            if busy:
                time.sleep(0.3)  # well into its run
                victim = busy[0]
                lost = [int(key.split("-")[2]) for key in client.processing()[victim]]
                os.kill(pids[victim], signal.SIGKILL)
            time.sleep(0.02)
        runner.join(120)
        assert victim is not None and lost and not runner.is_alive()
        assert victim not in client.scheduler_info()["workers"]
    results = outcome["results"]
    expected = [r[0] for r in one_by_one(BASE, table)]
    for run in range(len(table)):
        if retries == 0 and run in lost:
            assert results["status"][run] == "not completed"
            assert "KilledWorker" in results["error"][run]
        else:
            assert results["status"][run] == "ok", results["error"][run]
            assert results["sha256"][run] == expected[run]


# --- the command and its files ------------------------------------------------------------------

def test_the_command_writes_the_results_and_the_final_scenes(client, tmp_path):
    variations = tmp_path / "variations.csv"
    variations.write_text("C1,steps,cool\n0.9,150,0\n1.1,150,1\n0.7,,\n")
    out = tmp_path / "results.csv"
    scenes = tmp_path / "scenes"
    result = run_command(BASE, variations, "--out", out, "--scheduler", client.scheduler.address,
                         "--save-scenes", scenes, "--steps", 90)
    assert result.returncode == 0, result.stderr
    assert "runs 3 of 3, failed 0, not finite 0, not completed 0, elapsed " in result.stderr
    assert result.stdout.startswith("runs 3, failed 0, not finite 0, not completed 0, elapsed ")

    written = pd.read_csv(out, dtype=str, keep_default_na=False)
    expected = one_by_one(BASE, [{"C1": "0.9", "steps": 150}, {"C1": "1.1", "steps": 150,
                                                               "cool": "1"},
                                 {"C1": "0.7", "steps": 90}])
    assert list(written["sha256"]) == [r[0] for r in expected]
    assert list(written["steps"]) == ["150", "150", "90"]
    base_digest = hashlib.sha256(BASE.read_bytes()).hexdigest()
    assert list(written["base_sha256"]) == [base_digest] * 3
    for row, (sha, _, _, figures, _) in zip(written.itertuples(), expected):
        scene_file = pathlib.Path(row.scene_file)
        assert scene_file.parent == scenes
        assert hashlib.sha256(scene_file.read_bytes()).hexdigest() == sha
        # Each extended value is written so that it reads back exactly.
        for name in sweeps.FIGURE_COLUMNS:
            assert kelvarin.extended(getattr(row, name)) == figures[name]
    assert [kelvarin.extended(v) for v in written["C1"]] == [
        kelvarin.extended(t) for t in ("0.9", "1.1", "0.7")]


def test_pictures_and_movies_of_each_run(client, tmp_path, cli):
    table = [{"C1": "0.9", "steps": 30}, {"C1": "1.1", "steps": 20}]
    results = kelvarin.sweep(BASE, table, client=client, progress=None,
                             save_pictures=tmp_path / "pictures", save_videos=tmp_path / "movies",
                             video_every=10)
    for row, variation in zip(results.itertuples(), table):
        scene = kelvarin.Scene.load(BASE)
        scene.set_parameter("C1", variation["C1"])
        movie = tmp_path / f"alone-{row.run}.mp4"
        with kelvarin.Video(movie, every=10) as video:
            scene.step(variation["steps"], video=video, threads=1)
        assert pathlib.Path(row.picture_file).name == f"run-{row.run:04d}.png"
        assert pathlib.Path(row.picture_file).read_bytes() == scene._repr_png_()
        assert pathlib.Path(row.video_file).read_bytes() == movie.read_bytes()
    # A base scene where a movie would go is refused before any run.
    folder = tmp_path / "clash"
    folder.mkdir()
    (folder / "run-0000.mp4").write_bytes(BASE.read_bytes())
    with pytest.raises(ValueError, match="--save-videos names the base scene"):
        sweeps.sweep(folder / "run-0000.mp4", table, client=client, progress=None,
                     save_videos=folder, names=sweeps.COMMAND_NAMES)


def test_a_failed_run_makes_exit_status_1_with_every_row_written(client, tmp_path):
    variations = tmp_path / "v.csv"
    variations.write_text("B1,steps\n2.718,20\n0,20\n")
    out = tmp_path / "r.csv"
    result = run_command(BASE, variations, "--out", out, "--scheduler", client.scheduler.address)
    assert result.returncode == 1, result.stderr
    assert "runs 2, failed 1, not finite 0, not completed 0" in result.stderr
    assert [row.split(",")[0] for row in data_rows(out)] == ["0", "1"]


@pytest.mark.parametrize("arguments, message", [
    (["missing.kvrn", "{vars}", "--out", "{out}"], "cannot read missing.kvrn: File not found"),
    ([BASE, "missing.csv", "--out", "{out}"], "cannot read missing.csv: File not found"),
    ([BASE, "{vars}", "--out", "{tmp}/nowhere/r.csv"],
     "cannot write {tmp}/nowhere/r.csv: File not found"),
    ([BASE, "{vars}", "--out", "{tmp}"], "cannot write {tmp}: File access denied"),
    ([BASE, "{bad}", "--out", "{out}"],
     "{bad}: line 3 (run 1): C1: 'x' is not a valid floating point value"),
    ([BASE, "{nosteps}", "--out", "{out}"], "{nosteps}: line 2 (run 0): no steps: give a steps "
                                            "column or --steps"),
    # A sweep-wide value is the option's, not the table's.
    ([BASE, "{vars}", "--out", "{out}", "--escape", "0"],
     "kelvarin-sweep: --escape: must be a distance above 0 (got '0')"),
    ([BASE, "{vars}", "--out", "{out}", "--check-every", "0"],
     "kelvarin-sweep: --check-every: must be a whole number, 1 or more (got '0')"),
    ([BASE, "{vars}", "--out", "{vars}"], "the variations table"),
    ([BASE, "{vars}", "--out", "{link}"], "the variations table"),
    ([BASE, "{vars}", "--out", BASE], "the base scene"),
    ([BASE, "{vars}", "--out", "{out}", "--workers", "0"], "--workers must be 1 or more"),
    ([BASE, "{vars}", "--out", "{out}", "--scheduler", "nonsense"],
     "--scheduler 'nonsense' is not a scheduler address"),
    ([BASE, "{vars}", "--out", "{out}", "--scheduler", "127.0.0.1:1", "--retries", "1"],
     "--retries sets the local cluster's scheduler"),
])
def test_the_command_refuses_what_it_cannot_use_before_any_run(tmp_path, arguments, message):
    places = {"vars": tmp_path / "v.csv", "bad": tmp_path / "bad.csv", "out": tmp_path / "r.csv",
              "nosteps": tmp_path / "n.csv", "link": tmp_path / "link.csv", "tmp": tmp_path}
    places["vars"].write_text("C1,steps\n1,10\n")
    places["bad"].write_text("C1,steps\n1,10\nx,10\n")
    places["nosteps"].write_text("C1\n1\n")
    places["link"].symlink_to(places["vars"])
    before = BASE.read_bytes()
    result = run_command(*[str(a).format(**places) for a in arguments])
    assert result.returncode == 2, result.stderr
    assert message.format(**places) in result.stderr
    assert not places["out"].exists()
    assert places["vars"].read_text() == "C1,steps\n1,10\n"
    assert BASE.read_bytes() == before


def test_a_base_scene_inside_the_scene_folder_is_refused(tmp_path):
    scenes = tmp_path / "scenes"
    scenes.mkdir()
    base = scenes / "run-0001.kvrn"
    base.write_bytes(BASE.read_bytes())
    with pytest.raises(ValueError, match="the base scene"):
        kelvarin.sweep(base, [{"steps": 1}, {"steps": 2}], save_scenes=scenes, progress=False)
    assert base.read_bytes() == BASE.read_bytes()
    assert sorted(p.name for p in scenes.iterdir()) == ["run-0001.kvrn"]


RESUMABLE = "C1,steps\n" + "".join(f"{0.85 + 0.02 * n:.2f},2500\n" for n in range(10))


def test_a_sweep_killed_and_resumed_equals_one_never_interrupted(client, tmp_path):
    variations = tmp_path / "v.csv"
    variations.write_text(RESUMABLE)
    whole, killed = tmp_path / "whole.csv", tmp_path / "killed.csv"
    assert run_command(BASE, variations, "--out", whole, "--scheduler",
                       client.scheduler.address).returncode == 0

    sweep = start_command(BASE, variations, "--out", killed, "--workers", "2", "--quiet")
    workers = []
    deadline = time.monotonic() + 120
    while (len(data_rows(killed, whole=True)) < 3 and time.monotonic() < deadline
           and sweep.poll() is None):
        workers = psutil.Process(sweep.pid).children() or workers
        time.sleep(0.01)
    sweep.kill()
    sweep.wait()
    kept = data_rows(killed, whole=True)
    assert 3 <= len(kept) < 10
    assert len(workers) == 2
    psutil.wait_procs(workers, timeout=15)  # the workers end with the sweep that started them
    assert not any(w.is_running() and w.status() != psutil.STATUS_ZOMBIE for w in workers)

    resumed = run_command(BASE, variations, "--out", killed, "--resume", "--scheduler",
                          client.scheduler.address)
    assert resumed.returncode == 0, resumed.stderr
    assert f"runs {10 - len(kept)} of {10 - len(kept)}, failed 0" in resumed.stderr
    assert killed.read_bytes() == whole.read_bytes()


def test_ctrl_c_stops_a_sweep_and_keeps_its_finished_rows(client, tmp_path):
    variations = tmp_path / "v.csv"
    variations.write_text(RESUMABLE)
    out = tmp_path / "r.csv"
    sweep = start_command(BASE, variations, "--out", out, "--workers", "2", "--quiet")
    deadline = time.monotonic() + 120
    while (not data_rows(out, whole=True) and time.monotonic() < deadline
           and sweep.poll() is None):
        time.sleep(0.01)
    workers = psutil.Process(sweep.pid).children()
    sweep.send_signal(signal.SIGINT)
    _, errors = sweep.communicate(timeout=30)
    assert sweep.returncode == 130, errors
    rows = data_rows(out, whole=True)
    runs = [int(row.split(",")[0]) for row in rows]
    assert runs == sorted(runs) and 1 <= len(runs) < 10
    assert (f"interrupted: {len(runs)} of 10 runs finished, their rows are in {out}; the same "
            "command with --resume runs the rest") in errors
    psutil.wait_procs(workers, timeout=15)
    assert not any(w.is_running() and w.status() != psutil.STATUS_ZOMBIE for w in workers)

    resumed = run_command(BASE, variations, "--out", out, "--resume", "--scheduler",
                          client.scheduler.address, "--quiet")
    assert resumed.returncode == 0, resumed.stderr
    assert len(data_rows(out)) == 10


@pytest.mark.parametrize("change, message", [
    ("base", "made from another base scene"),
    ("row", "line 2: run 0 was made with other settings than the variations table gives it"),
    ("columns", "its columns are not those this sweep writes"),
])
def test_resume_refuses_the_results_of_another_sweep(client, tmp_path, change, message):
    variations = tmp_path / "v.csv"
    variations.write_text("C1,steps\n0.9,20\n1,20\n")
    out = tmp_path / "r.csv"
    kelvarin.sweep(BASE, variations, out=out, client=client, progress=False)
    before = out.read_bytes()
    base = BASE
    options = {}
    if change == "base":
        base = EXAMPLES / "two-groups.kvrn"
    elif change == "row":
        variations.write_text("C1,steps\n0.91,20\n1,20\n")
    else:
        options["save_scenes"] = tmp_path / "scenes"
    with pytest.raises(sweeps.TableError, match=message):
        kelvarin.sweep(base, variations, out=out, resume=True, client=client, progress=False,
                       **options)
    assert out.read_bytes() == before


SCRIPT = f"""
import kelvarin
results = kelvarin.sweep({str(BASE)!r}, [{{"C1": "1", "steps": 30}}, {{"C1": "0.9", "steps": 30}}],
                         workers=2, progress=False)
print("statuses", list(results["status"]))
"""


@pytest.mark.parametrize("how", ["script without a main guard", "standard input", "-c"])
def test_a_sweep_runs_from_any_kind_of_python_main(tmp_path, how):
    environment = dict(os.environ, PYTHONPATH=str(pathlib.Path(kelvarin.__file__).parents[1]))
    if how == "script without a main guard":
        script = tmp_path / "plain.py"
        script.write_text(SCRIPT)
        command, given = [PYTHON, str(script)], None
    elif how == "standard input":
        command, given = [PYTHON, "-"], SCRIPT
    else:
        command, given = [PYTHON, "-c", SCRIPT], None
    result = subprocess.run(command, input=given, capture_output=True, text=True, timeout=90,
                            env=environment, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert "statuses ['ok', 'ok']" in result.stdout
    assert "freeze_support" not in result.stderr
