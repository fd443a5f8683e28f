"""Kelvarin scenes in Python, on the program's own core.

    import kelvarin
    scene = kelvarin.Scene.load("examples/stable-cluster.kvrn")
    scene.set_parameter("C1", "0.9")
    scene.step(1000, cool=False)
    print(scene.diagnostics()["total"], scene.sha256())

Every number is a numpy.longdouble holding the program's 80-bit value bit for bit. Every number
given, alone or in an array, is read by one rule (see kelvarin.extended): text and Python
floats as the window reads a typed number (0.85 is the extended value nearest 0.85, not the
double 0.85, in set_parameter as in s.params[0, 2] = 0.85); integers exactly; numpy.longdouble
values keep their bits. NaN and infinities are
given as Python floats or numpy values: the texts NAN and INF are no numbers to the window and
are refused. None, text that is no number, truth values, complex numbers and arrays of text or
objects raise TypeError or ValueError naming the argument, never become NaN.

Runs: scene.step(n) and scene.run(n, every=K, callback=f, escape=R, max_drift=tol) keep the
scene's step_count and time; kelvarin.Trajectory and kelvarin.EnergySeries record over several
calls into one file; kelvarin.read_xyz reads a trajectory back exactly. kelvarin.History records
the exact history over calls (history=h) and kelvarin.read_history replays it to any step. Ctrl-C stops a step
within a fiftieth of a second, between two steps.

Files: kelvarin.check_outputs checks the files a run is to write against each other and against
the files it reads, before any is written. Parameter sweeps on Dask: kelvarin.sweep(base,
variations, ...), see kelvarin.sweep.sweep; kelvarin.read_results(path) reads a sweep's results
file back as the DataFrame the sweep returns.
"""

from typing import Any

from ._version import __version__
from ._errors import HistoryError, NotASceneFile, StaleArrayError, StepError
from ._core import MAX_TAONS, RECORD_SIZE
from ._functions import check_outputs, extended, format_exact, format_general, group_of
from ._scene import (EnergySeries, Frame, RunResult, Scene, TaonArray, Trajectory, Video,
                     read_xyz)
from ._history import History, HistoryFile, read_history

PARAMETER_NAMES = tuple(f"{p}{g}" for g in (1, 2, 3) for p in "ABCDFG")

__all__ = [
    "__version__",
    "MAX_TAONS",
    "PARAMETER_NAMES",
    "RECORD_SIZE",
    "EnergySeries",
    "Frame",
    "History",
    "HistoryError",
    "HistoryFile",
    "RunResult",
    "Scene",
    "NotASceneFile",
    "StaleArrayError",
    "StepError",
    "TaonArray",
    "Trajectory",
    "Video",
    "read_xyz",
    "read_history",
    "check_outputs",
    "extended",
    "format_exact",
    "format_general",
    "group_of",
]


def __getattr__(name: str) -> Any:
    # The sweep needs pandas and Dask: loaded when first asked for, not with every scene.
    if name == "sweep":
        import importlib

        return importlib.import_module(".sweep", __name__)
    if name == "read_results":
        # A sweep's results file as a DataFrame (see kelvarin.sweep.load_results).
        import importlib

        return importlib.import_module(".sweep", __name__).load_results
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
