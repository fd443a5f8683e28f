"""Taking each batch as it ends: its rows when it finished, a not completed row for each run when
it failed, and the batch given again when the scheduler cancelled it or lost its rows."""

import pytest

import kelvarin
from kelvarin import sweep as sweeps
from kelvarin.sweep.dispatch import _Runs
from kelvarin.sweep.plan import plan
from kelvarin.sweep.progress import Progress
from conftest import EXAMPLES

BASE = EXAMPLES / "stable-cluster.kvrn"
WORKER = "tcp://127.0.0.1:40001"


class _Scheduler:
    address = "tcp://127.0.0.1:40000"


class _Client:
    status = "running"
    scheduler = _Scheduler()


class _Ended:
    """A batch's future as the scheduler left it; its result and error are not to be asked for
    unless it finished or failed."""

    def __init__(self, status, error=None):
        self.status, self.error, self.cancelled = status, error, False
        self.key = f"kelvarin-runs-{status}"

    def cancel(self):
        self.cancelled = True

    def result(self, timeout=None):
        assert self.status == "finished", f"the rows of a {self.status} batch were asked for"
        return []

    def exception(self, timeout=None):
        assert self.status == "error", f"the error of a {self.status} batch was asked for"
        return self.error


def collected(future):
    """(batches waiting, rows taken) after _collect has seen `future` end."""
    batch = plan(kelvarin.Scene.load(BASE), sweeps.read_variations([{"C1": "1"}, {"C1": "2"}]),
                 10, False, {"escape": None, "max_drift": None, "check_every": 1}, "base",
                 sweeps.PYTHON_NAMES)
    taken = []
    runs = _Runs(_Client(), None, b"", [], lambda runs: [],
                 lambda run, row, show: taken.append((run.number, row)), Progress(2, False), 1,
                 sweeps.PYTHON_NAMES)
    runs.checks.present = [WORKER]
    runs.running[future] = batch
    runs.allowed[future] = [WORKER]
    runs._collect()
    assert not runs.running and not runs.allowed
    return [[run.number for run in waiting] for waiting in runs.waiting], taken


@pytest.mark.parametrize("status", ["lost", "cancelled"])
def test_a_batch_the_scheduler_lost_or_cancelled_is_given_again(status):
    future = _Ended(status)
    waiting, taken = collected(future)
    assert waiting == [[0, 1]]
    assert taken == []
    assert future.cancelled == (status == "lost")


def test_a_batch_that_failed_is_not_completed_with_its_error():
    waiting, taken = collected(_Ended("error", ValueError("no memory")))
    assert waiting == []
    assert [(number, row["status"], row["error"]) for number, row in taken] == [
        (number, sweeps.NOT_COMPLETED, "run not completed: ValueError: no memory")
        for number in (0, 1)]
