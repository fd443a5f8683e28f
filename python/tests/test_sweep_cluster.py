"""The local cluster: a worker process that dies is replaced, and its runs are done again."""

import contextlib
import os
import signal
import threading
import time

import psutil

import kelvarin
from kelvarin import sweep as sweeps
from conftest import EXAMPLES
from sweep_processes import data_rows, run_command, start_command

BASE = EXAMPLES / "stable-cluster.kvrn"


def test_the_only_worker_killed_mid_run_is_replaced_and_every_run_completes():
    from distributed import Client

    table = [{"C1": c, "steps": 5000} for c in ("0.9", "0.95", "1", "1.05")]
    with sweeps.LocalCluster(1) as cluster, Client(cluster.address) as client:
        cluster.wait_for_workers(client)
        first = cluster.processes[0]
        outcome = {}
        runner = threading.Thread(target=lambda: outcome.update(results=kelvarin.sweep(
            BASE, table, client=client, progress=None, batch=1)), daemon=True)
        runner.start()
        deadline = time.monotonic() + 60
        while not any(client.processing().values()) and time.monotonic() < deadline:
            time.sleep(0.02)
        time.sleep(0.2)
        os.kill(first.pid, signal.SIGKILL)
        # The sweep's client was given, so this test replaces the worker as the sweep does
        # with its own cluster.
        until = time.monotonic() + 40
        while runner.is_alive() and time.monotonic() < until:
            cluster.replace_lost_workers()
            time.sleep(0.05)
        assert not runner.is_alive(), "the sweep still waits for the worker that was killed"
        assert cluster.processes and cluster.processes[0] is not first
    results = outcome["results"]
    assert list(results["status"]) == ["ok"] * 4, list(results["error"])


def test_a_sweep_on_its_own_cluster_replaces_a_killed_worker(tmp_path):
    variations = tmp_path / "v.csv"
    variations.write_text("C1,steps\n" + "".join(f"{0.9 + n / 100},6000\n" for n in range(4)))
    out = tmp_path / "r.csv"
    sweep = start_command(BASE, variations, "--out", out, "--workers", "1", "--batch", "1",
                          "--quiet")
    deadline = time.monotonic() + 60
    workers = []
    while not workers and time.monotonic() < deadline:
        for child in psutil.Process(sweep.pid).children():
            with contextlib.suppress(psutil.NoSuchProcess):  # a helper that came and went
                if "kelvarin._worker" in " ".join(child.cmdline()):
                    workers.append(child)
        time.sleep(0.05)
    while len(data_rows(out)) < 1 and time.monotonic() < deadline:
        time.sleep(0.01)
    time.sleep(0.1)  # into its second run
    workers[0].kill()
    _, errors = sweep.communicate(timeout=180)
    assert sweep.returncode == 0, errors
    whole = tmp_path / "whole.csv"
    assert run_command(BASE, variations, "--out", whole, "--workers", "1").returncode == 0
    assert out.read_bytes() == whole.read_bytes()
