"""A dask-worker preload for the tests: the worker passes its check, then cannot take any batch
of runs, as a worker that cannot unpickle them (a test hook only, never part of the package)."""

import kelvarin.sweep.runs as runs


def _cannot_take(record, batch):
    raise ImportError("cannot import name 'run_batch' (a worker of the tests that takes no runs)")


runs.run_batch = _cannot_take
