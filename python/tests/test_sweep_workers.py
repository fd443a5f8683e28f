"""Workers are checked before they take any run, on a real dask-scheduler with dask-worker
processes on the loopback address: a worker without kelvarin, or with another build of it,
takes no run and is named once; a scheduler that goes away is said in a few lines, its rows
not completed for --resume to run."""

import pathlib
import signal
import time

import pandas as pd
import pytest

from conftest import EXAMPLES
from sweep_processes import (data_rows, end, free_port, run_command, start_command,
                             start_scheduler, start_worker, wait_for_workers)

BASE = EXAMPLES / "stable-cluster.kvrn"
PRELOAD = str(pathlib.Path(__file__).with_name("other_build_preload.py"))
BROKEN_RUNS = str(pathlib.Path(__file__).with_name("broken_runs_preload.py"))


@pytest.fixture
def scheduler():
    port = free_port()
    process = start_scheduler(port)
    started = []
    yield f"tcp://127.0.0.1:{port}", process, started
    end(*started, process)


def table(tmp_path, runs, steps):
    path = tmp_path / "v.csv"
    path.write_text("C1,steps\n" + "".join(f"{0.9 + 0.01 * n:.2f},{steps}\n"
                                           for n in range(runs)))
    return path


def test_a_worker_without_kelvarin_takes_no_run_and_is_named_once(scheduler, tmp_path):
    address, _, started = scheduler
    started.append(start_worker(address))
    good, = wait_for_workers(address, 1)
    # -I: a Python that ignores PYTHONPATH, so kelvarin cannot be imported.
    started.append(start_worker(address, "-I"))
    bad, = set(wait_for_workers(address, 2)) - {good}
    variations, out = table(tmp_path, 12, 30), tmp_path / "r.csv"
    result = run_command(BASE, variations, "--out", out, "--scheduler", address, "--batch", "1")
    assert result.returncode == 0, result.stderr
    said = [line for line in result.stderr.splitlines() if "takes no run" in line]
    assert said == [f"kelvarin-sweep: the worker at {bad} takes no run: it cannot import "
                    f"kelvarin (ModuleNotFoundError: No module named 'kelvarin')"]
    assert (pd.read_csv(out)["status"] == "ok").all() and len(data_rows(out)) == 12


def test_a_worker_of_another_build_is_refused_and_a_fit_one_joining_later_runs(scheduler,
                                                                               tmp_path):
    address, _, started = scheduler
    started.append(start_worker(address, preload=PRELOAD))
    other, = wait_for_workers(address, 1)
    variations, out = table(tmp_path, 6, 30), tmp_path / "r.csv"
    sweep = start_command(BASE, variations, "--out", out, "--scheduler", address,
                          "--timeout", "60", "--quiet")
    time.sleep(2)
    assert sweep.poll() is None and data_rows(out) == []  # waiting for a fit worker
    started.append(start_worker(address))
    _, errors = sweep.communicate(timeout=120)
    assert sweep.returncode == 0, errors
    assert errors.count("takes no run") == 1
    assert f"the worker at {other} takes no run: its kelvarin " in errors
    assert "is another build: its digest 000000000000... differs" in errors
    assert len(data_rows(out)) == 6


def test_a_worker_that_cannot_take_its_runs_is_refused_and_they_run_elsewhere(scheduler,
                                                                             tmp_path):
    address, _, started = scheduler
    started.append(start_worker(address, preload=BROKEN_RUNS))
    broken, = wait_for_workers(address, 1)
    started.append(start_worker(address))
    wait_for_workers(address, 2)
    variations, out = table(tmp_path, 8, 30), tmp_path / "r.csv"
    result = run_command(BASE, variations, "--out", out, "--scheduler", address, "--batch", "1")
    assert result.returncode == 0, result.stderr
    said = [line for line in result.stderr.splitlines() if "takes no run" in line]
    assert said == [f"kelvarin-sweep: the worker at {broken} takes no run: it could not take "
                    f"its runs (ImportError: cannot import name 'run_batch' (a worker of the "
                    f"tests that takes no runs))"]
    # Every run was made, by the other worker, none counted against the run.
    assert (pd.read_csv(out)["status"] == "ok").all() and len(data_rows(out)) == 8


def test_no_fit_worker_stops_the_sweep_with_exit_status_2(scheduler, tmp_path):
    address, _, started = scheduler
    started.append(start_worker(address, "-I"))
    bad, = wait_for_workers(address, 1)
    variations, out = table(tmp_path, 4, 10), tmp_path / "r.csv"
    began = time.monotonic()
    result = run_command(BASE, variations, "--out", out, "--scheduler", address,
                         "--timeout", "2")
    assert result.returncode == 2
    assert time.monotonic() - began < 30
    assert result.stderr.splitlines()[-1] == (
        f"kelvarin-sweep: no worker of the scheduler at {address} can take runs, after 0 of 4 "
        f"runs: {bad}: it cannot import kelvarin (ModuleNotFoundError: No module named "
        f"'kelvarin')")
    assert data_rows(out) == []  # no run marked


def test_a_lost_scheduler_is_said_plainly_and_resume_finishes_the_sweep(scheduler, tmp_path):
    address, process, started = scheduler
    started += [start_worker(address), start_worker(address)]
    wait_for_workers(address, 2)
    variations = table(tmp_path, 40, 4000)
    whole, out = tmp_path / "whole.csv", tmp_path / "r.csv"
    assert run_command(BASE, variations, "--out", whole, "--scheduler", address).returncode == 0

    sweep = start_command(BASE, variations, "--out", out, "--scheduler", address, "--batch", "1",
                          "--timeout", "2")
    deadline = time.monotonic() + 120
    while len(data_rows(out)) < 6 and time.monotonic() < deadline:
        time.sleep(0.01)
    process.send_signal(signal.SIGKILL)
    process.wait()
    output, errors = sweep.communicate(timeout=120)
    assert sweep.returncode == 1, errors
    said = [line for line in errors.splitlines() if not line.startswith("kelvarin-sweep: runs ")]
    assert "Traceback" not in errors and len(said) == 1, errors  # the progress lines aside
    assert len(errors.splitlines()) <= 14, errors
    lost = [line for line in errors.splitlines() if "went away" in line]
    assert len(lost) == 1
    done = int(lost[0].split(" after ")[1].split(" of ")[0])
    assert lost[0] == (f"kelvarin-sweep: the scheduler at {address} went away and was not back "
                       f"within 2 s after {done} of 40 runs; the other {40 - done} are not "
                       f"completed: the same command with --resume runs them")
    results = pd.read_csv(out, keep_default_na=False)
    missing = results[results["status"] == "not completed"]
    assert len(missing) == 40 - done
    assert set(missing["error"]) == {f"run not completed: the scheduler at {address} went away"}
    assert f"not completed {40 - done}," in errors.splitlines()[-1]

    # The same scheduler again, and the rest runs.
    port = int(address.rsplit(":", 1)[1])
    replacement = start_scheduler(port)
    started.append(replacement)
    started += [start_worker(address), start_worker(address)]
    wait_for_workers(address, 2)
    resumed = run_command(BASE, variations, "--out", out, "--resume", "--scheduler", address)
    assert resumed.returncode == 0, resumed.stderr
    assert out.read_bytes() == whole.read_bytes()


def test_a_scheduler_back_without_workers_says_how_the_rest_is_run(scheduler, tmp_path):
    address, process, started = scheduler
    started += [start_worker(address), start_worker(address)]
    wait_for_workers(address, 2)
    variations, out = table(tmp_path, 30, 20000), tmp_path / "r.csv"
    sweep = start_command(BASE, variations, "--out", out, "--scheduler", address, "--batch", "1",
                          "--timeout", "5", "--quiet")
    deadline = time.monotonic() + 120
    while len(data_rows(out)) < 4 and time.monotonic() < deadline:
        time.sleep(0.01)
    process.send_signal(signal.SIGKILL)
    process.wait()
    # Back at once on its port, but the workers went with the old one.
    started.append(start_scheduler(int(address.rsplit(":", 1)[1])))
    _, errors = sweep.communicate(timeout=120)
    assert sweep.returncode == 2, errors
    done = len(data_rows(out))
    assert 4 <= done < 30
    assert "Traceback" not in errors
    assert errors.strip().endswith(f"has no workers: none joined within 5 s; {done} of 30 runs "
                                   f"are done, the same command with --resume runs the rest"), \
        errors
