"""Batches: short runs share a task, long runs each have one, and no row changes for it."""

import pytest

import kelvarin
from kelvarin import sweep as sweeps
from kelvarin.sweep.batches import BATCH_SECONDS, batch_runs, seconds_per_step
from kelvarin.sweep.plan import plan
from conftest import EXAMPLES

BASE = EXAMPLES / "stable-cluster.kvrn"


def runs_of(steps):
    scene = kelvarin.Scene.load(BASE)
    table = sweeps.read_variations([{"steps": s, "C1": f"{1 + n / 1e5}"}
                                    for n, s in enumerate(steps)])
    return plan(scene, table, None, False, {"escape": None, "max_drift": None,
                                            "check_every": 1}, "base", sweeps.PYTHON_NAMES)


def test_batches_keep_every_run_once_in_plan_order():
    runs = runs_of([1] * 1000 + [50000] * 3 + [1] * 500)
    batches = batch_runs(runs, 2, 1e-5)
    assert [run.number for batch in batches for run in batch] == list(range(1503))
    # A run long enough alone is a batch alone.
    assert [len(b) for b in batches if b[0].steps == 50000] == [1, 1, 1]


@pytest.mark.parametrize("runs, workers, most", [(10000, 2, 1250), (10000, 8, 313), (7, 2, 1),
                                                 (8, 2, 1), (9, 2, 2)])
def test_every_worker_gets_several_batches(runs, workers, most):
    batches = batch_runs(runs_of([0] * runs), workers, 0.0)
    assert max(len(b) for b in batches) == most


def test_a_batch_is_cut_at_its_time():
    step = BATCH_SECONDS / 1000  # a run of 999 steps and its start cost about BATCH_SECONDS
    batches = batch_runs(runs_of([499] * 10), 1, step)
    assert [len(b) for b in batches] == [2, 2, 2, 2, 2]


def test_a_given_size_is_kept():
    batches = batch_runs(runs_of([1] * 10), 2, 1.0, size=4)
    assert [len(b) for b in batches] == [4, 4, 2]


def test_the_step_is_measured_on_a_copy():
    scene = kelvarin.Scene.load(BASE)
    before = scene.sha256()
    assert 0 < seconds_per_step(scene) < 0.01
    assert scene.sha256() == before and scene.step_count == 0


def test_a_sweep_of_many_short_runs_uses_few_tasks_and_gives_the_same_rows(tmp_path):
    from distributed import Client, get_task_stream

    table = [{"C1": f"{0.9 + n / 10000:.4f}", "steps": 1} for n in range(2000)]
    with sweeps.LocalCluster(2) as cluster, Client(cluster.address) as client:
        cluster.wait_for_workers(client)
        with get_task_stream(client) as stream:
            batched = kelvarin.sweep(BASE, table, client=client, progress=None,
                                     out=tmp_path / "batched.csv")
        tasks = [t for t in stream.data if t["key"].startswith("kelvarin-runs-")]
        one = kelvarin.sweep(BASE, table[:50], client=client, progress=None, batch=1,
                             out=tmp_path / "one.csv")
    assert 8 <= len(tasks) <= 40
    assert batched[:50].equals(one)
    lines = (tmp_path / "batched.csv").read_text().splitlines()
    assert lines[:51] == (tmp_path / "one.csv").read_text().splitlines()
