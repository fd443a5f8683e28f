"""Sweeps on Dask: the same rows as the runs made one by one, whatever happens to a worker."""

import hashlib
import os
import pathlib
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pandas as pd
import psutil
import pytest

import kelvarin
from kelvarin import sweep as sweeps
from conftest import EXAMPLES

BASE = EXAMPLES / "stable-cluster.kvrn"
SWEEP_COMMAND = pathlib.Path(kelvarin.__file__).parent.parent / "kelvarin-sweep"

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

    cluster = sweeps.local_cluster(2)
    with Client(cluster) as connected:
        yield connected
    cluster.close()


def test_eight_runs_on_two_workers_equal_the_runs_one_by_one(client):
    results = kelvarin.sweep(BASE, EIGHT, client=client, progress=None)
    expected = one_by_one(BASE, EIGHT)

    assert list(results["run"]) == list(range(8))
    assert list(results.columns[:6]) == ["run", "dt", "B1", "C1", "D1", "steps"]
    for row, (sha, failed_step, message, figures, positions) in zip(
            results.itertuples(), expected):
        assert row.sha256 == sha
        assert (None if pd.isna(row.failed_step) else row.failed_step) == failed_step
        assert row.error == message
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
    assert results["error"][6] != ""
    assert results["dt"].dtype == np.longdouble and results["total"].dtype == np.longdouble
    assert results["C1"][3] == kelvarin.extended("1.1")
    assert np.isnan(results["C1"][5])  # not varied: the base scene's value, shown as empty


def test_the_cluster_listens_only_on_the_loopback_address(client):
    info = client.scheduler_info()
    addresses = [info["address"], *info["workers"],
                 *(w["nanny"] for w in info["workers"].values())]
    assert all(a.startswith("tcp://127.0.0.1:") for a in addresses), addresses
    workers = client.run(os.getpid)
    nannies = client.run(os.getppid)
    assert len(workers) == 2
    processes = [os.getpid(), *workers.values(), *nannies.values()]
    listening = [c.laddr for pid in processes
                 for c in psutil.Process(pid).connections(kind="inet")
                 if c.status == psutil.CONN_LISTEN]
    assert len(listening) >= 5  # the scheduler, two workers, two nannies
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


@pytest.mark.parametrize("table, message", [
    ([{"C9": "1", "steps": 5}], "unknown column 'C9'"),
    ([{"C1": "1", "steps": 5}, {"C1": "one", "steps": 5}], "run 1: C1: 'one' is not a valid"),
    ([{"C1": "1"}], "run 0: no steps"),
    ([{"steps": "-3"}], "run 0: steps: must be a whole number, 0 or more"),
    ([{"steps": 2.5}], "run 0: steps: must be a whole number"),
    ([{"steps": 5, "cool": "maybe"}], "run 0: cool: must be true or false"),
    (pd.DataFrame({"c1": ["1"], "C1": ["2"], "steps": [1]}), "the column C1 is given twice"),
])
def test_a_table_that_does_not_read_stops_the_sweep_before_any_run(client, table, message):
    submitted = []
    original = client.submit
    client.submit = lambda *a, **k: submitted.append(a) or original(*a, **k)
    try:
        with pytest.raises(ValueError, match=message):
            sweeps.sweep(BASE, table, client=client, progress=None)
    finally:
        client.submit = original
    assert submitted == []


def test_a_killed_worker_has_its_runs_done_again(tmp_path):
    from distributed import Client

    # Runs of a second or so each, so a worker is killed in the middle of one.
    table = [{"C1": c, "steps": 9000} for c in ("0.9", "0.95", "1", "1.05", "1.1", "1.15")]
    cluster = sweeps.local_cluster(2)
    try:
        with Client(cluster) as client:
            pids = client.run(os.getpid)
            outcome = {}
            runner = threading.Thread(target=lambda: outcome.update(
                results=sweeps.sweep(BASE, table, client=client, retries=2, progress=None)))
            runner.start()
            victim = None
            deadline = time.monotonic() + 60
            while victim is None and time.monotonic() < deadline:
                busy = [address for address, keys in client.processing().items() if keys]
                if busy:
                    time.sleep(0.3)  # well into its run
                    victim = busy[0]
                    os.kill(pids[victim], signal.SIGKILL)
                time.sleep(0.02)
            runner.join(120)
            assert victim is not None and not runner.is_alive()
            assert victim not in client.scheduler_info()["workers"]
    finally:
        cluster.close()
    results = outcome["results"]
    assert list(results["error"]) == [""] * len(table)
    assert list(results["sha256"]) == [r[0] for r in one_by_one(BASE, table)]


def run_command(*arguments):
    return subprocess.run([sys.executable, str(SWEEP_COMMAND), *map(str, arguments)],
                          capture_output=True, text=True, timeout=300)


def test_the_command_writes_the_results_and_the_final_scenes(client, tmp_path):
    variations = tmp_path / "variations.csv"
    variations.write_text("C1,steps,cool\n0.9,150,0\n1.1,150,1\n0.7,,\n")
    out = tmp_path / "results.csv"
    scenes = tmp_path / "scenes"
    result = run_command(BASE, variations, "--out", out, "--scheduler", client.scheduler.address,
                         "--save-scenes", scenes, "--steps", 90)
    assert result.returncode == 0, result.stderr
    assert "3/3 runs done, 0 failed" in result.stderr
    assert result.stdout.startswith("runs 3, failed 0, elapsed ")

    written = pd.read_csv(out, dtype=str, keep_default_na=False)
    expected = one_by_one(BASE, [{"C1": "0.9", "steps": 150}, {"C1": "1.1", "steps": 150,
                                                               "cool": "1"},
                                 {"C1": "0.7", "steps": 90}])
    assert list(written["sha256"]) == [r[0] for r in expected]
    assert list(written["steps"]) == ["150", "150", "90"]
    for row, (sha, _, _, figures, _) in zip(written.itertuples(), expected):
        scene_file = pathlib.Path(row.scene_file)
        assert scene_file.parent == scenes
        assert hashlib.sha256(scene_file.read_bytes()).hexdigest() == sha
        # Each extended value is written so that it reads back exactly.
        for name in sweeps.FIGURE_COLUMNS:
            assert np.longdouble(getattr(row, name)) == figures[name]
    assert [np.longdouble(v) for v in written["C1"]] == [
        kelvarin.extended(t) for t in ("0.9", "1.1", "0.7")]


@pytest.mark.parametrize("arguments, message", [
    (["missing.kvrn", "{vars}", "--out", "{out}"], "cannot read missing.kvrn: File not found"),
    ([BASE, "missing.csv", "--out", "{out}"], "cannot read missing.csv: File not found"),
    ([BASE, "{vars}", "--out", "{tmp}/nowhere/r.csv"], "cannot write {tmp}/nowhere/r.csv: File not found"),
    ([BASE, "{vars}", "--out", "{tmp}"], "cannot write {tmp}: File access denied"),
    ([BASE, "{bad}", "--out", "{out}"], "{bad}: run 1: C1: 'x' is not a valid floating point value"),
    ([BASE, "{vars}", "--out", "{out}", "--workers", "0"], "--workers must be 1 or more"),
])
def test_the_command_refuses_what_it_cannot_use_before_any_run(tmp_path, arguments, message):
    places = {"vars": tmp_path / "v.csv", "bad": tmp_path / "bad.csv", "out": tmp_path / "r.csv",
              "tmp": tmp_path}
    places["vars"].write_text("C1,steps\n1,10\n")
    places["bad"].write_text("C1,steps\n1,10\nx,10\n")
    result = run_command(*[str(a).format(**places) for a in arguments])
    assert result.returncode == 2
    assert message.format(**places) in result.stderr
    assert not places["out"].exists()
