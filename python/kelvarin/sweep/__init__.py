"""Parameter sweeps: many variations of one scene, run on a Dask cluster.

    import kelvarin
    results = kelvarin.sweep("examples/stable-cluster.kvrn",
                             [{"C1": c, "steps": 20000} for c in ("0.8", "0.9", "1", "1.1")],
                             out="results.csv")

This works from a script with or without an ``if __name__ == "__main__":`` guard, from standard
input, from ``python3 -c`` and from a notebook: the local cluster's workers are processes started
with their own command line, so nothing of the caller's script runs in them.

A variation sets any of dt, A1 ... G3 (A, B, C, D, F, G of groups 1 to 3), steps and cool; what it
leaves out comes from the base scene (steps and cool from the arguments of the same name). Values
are read as the window reads typed numbers: "0.85" and 0.85 both give the extended value nearest
0.85; a numpy.longdouble keeps its bits; the texts NAN, INF and -INF give those values.

Each run gives one row: every parameter's actual value (the base value where not varied) in the
program's general number format, extended to as many digits as read back to the same bits; the
run's status (ok, failed, not finite, not completed); the steps it made and why it stopped (completed,
escape, max_drift or error: the columns escape, max_drift and check_every stop a run early as
Scene.run does); the step it failed at and the program's message if a
floating-point error stopped it (the row then describes the state before that step); the
diagnostics of its final state; the largest distance of a present taon from the centre of mass
(max_radius: does the cluster hold together?); the SHA-256 of its final scene record; on request
the final scene file; and the SHA-256 of the base scene's record and of the run's inputs, by
which a sweep resumed from its results file knows the rows it can keep. A results file reads
again as a variations table. A failed run is a row, never a failed sweep.
"""

import inspect
import sys
from typing import Any

from .cluster import LocalCluster, local_cluster
from .columns import (COMMAND_NAMES, FAILED, FIGURE_COLUMNS, NOT_COMPLETED, OK, PYTHON_NAMES,
                      RESULT_COLUMNS, SAVED, SCALAR_COLUMNS, STOP_COLUMNS, VARIATION_COLUMNS)
from .command import EXIT_INTERRUPTED, EXIT_OK, EXIT_RUNS_FAILED, EXIT_USAGE, main
from .dispatch import SweepWarning, sweep
from .errors import SchedulerError, SweepError, SweepInterrupted, TableError
from .results import ResultsFile, load_results, read_results
from .runs import max_radius, run_one
from .table import read_variations

# What a user of sweeps calls and catches; the column names, statuses and exit statuses stay
# importable from here for scripts that read results files.
__all__ = [
    "sweep", "load_results", "read_variations", "run_one", "max_radius", "local_cluster",
    "LocalCluster", "main", "SweepError", "TableError", "SchedulerError", "SweepInterrupted",
    "SweepWarning"]


class _CallableModule(type(sys)):  # type: ignore[misc]
    """kelvarin.sweep(...) runs a sweep; kelvarin.sweep.sweep is the same function."""

    def __call__(self, *arguments: Any, **options: Any) -> Any:
        return sweep(*arguments, **options)


sys.modules[__name__].__class__ = _CallableModule
# inspect.signature(kelvarin.sweep) and help() show the function's own arguments.
setattr(sys.modules[__name__], "__signature__", inspect.signature(sweep))
