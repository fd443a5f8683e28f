"""The sweep itself: the plan handed to the cluster, and each row taken as its run ends."""

from __future__ import annotations

import contextlib
import hashlib
import time
from typing import IO, Any, ContextManager, Dict, List, Mapping, Optional, Tuple, Union

import pandas as pd

from .. import Scene
from .cluster import LocalCluster
from .columns import PYTHON_NAMES
from .connection import connection
from .dask_names import distributed
from .errors import SweepError, SweepInterrupted
from .outputs import check_files
from .plan import Run, plan
from .progress import Progress
from .results import (ResultsFile, Row, frame, not_completed_row, read_results, result_columns,
                      row_text)
from .runs import run_one
from .table import Table, read_variations


def _task_key(run: Run, saved: Mapping[str, str]) -> str:
    """The task's name, from every bit of what the run depends on: a run is a pure function of
    it, and two runs that differ in a parameter's last bit never share a result."""
    digest = hashlib.sha256(f"{run.digest}|{sorted(saved.items())}".encode()).hexdigest()
    return f"kelvarin-run-{run.number}-{digest}"


def sweep(base: Union[Scene, str], variations: Table, *, out: Optional[str] = None,
          resume: bool = False, scheduler: Optional[str] = None, client: Any = None,
          workers: Optional[int] = None, save_scenes: Optional[str] = None,
          save_pictures: Optional[str] = None, save_videos: Optional[str] = None,
          video_every: int = 1, steps: Optional[int] = None, cool: bool = False,
          escape: Any = None, max_drift: Any = None, check_every: Any = 1, retries: int = 3,
          timeout: float = 10, overwrite: bool = False, progress: Union[bool, IO[str], None] = True,
          names: Optional[Mapping[str, str]] = None) -> "pd.DataFrame":
    """Runs every variation of `base` (a Scene or a scene file) on Dask and returns one row per
    variation, in table order, as a DataFrame.

    variations: a list of dicts, a DataFrame or a CSV file path (see read_variations).
    out: the results file; each run's row is on disk in it (flushed and synced) as soon as the
    run ends, and at the end the file holds the rows in run order. resume: keep the rows of an
    existing `out` made from the same base scene and the same rows, and run only the others
    (runs not completed are run again). overwrite: replace an existing `out` that holds rows;
    without resume or overwrite such a file is kept and the sweep refuses to start (SweepError). scheduler: address of a running Dask scheduler; client:
    a distributed.Client to use; otherwise a LocalCluster of `workers` processes (default one
    per core) is started and stopped again. timeout: seconds to wait for a scheduler to answer
    and for its first worker. save_scenes: folder for each run's final scene (run-NNNN.kvrn; on
    a remote cluster, on the worker's machine); save_pictures: folder for a picture of each
    run's final state (run-NNNN.png, as Scene.render draws it); save_videos: folder for a movie
    of each run (run-NNNN.mp4, a frame every video_every steps). steps, cool, escape,
    max_drift, check_every: for variations without them; escape and max_drift stop a run early
    as Scene.run does, checked every check_every steps (the row's stopped and steps_done say
    so). retries: on the local cluster, how many lost workers one run may take with it and
    still be run again on another (with a scheduler of your own, its distributed.scheduler.
    allowed-failures setting decides). progress: True for a progress line on standard error, a
    stream for it there, or False.

    Raises TableError (a ValueError) for a table or results file it cannot use, ValueError when
    two outputs are one file or an output is an input, OSError for an output that cannot be
    made, SchedulerError when there is nothing to run on; all before any run. Ctrl-C cancels the
    runs still going and raises SweepInterrupted (a KeyboardInterrupt); the finished rows stay
    in `out`, and resume=True does the rest.
    """
    names = names or PYTHON_NAMES
    if resume and out is None:
        raise SweepError(f"{names['resume']} continues a results file: give {names['out']}")
    if resume and overwrite:
        raise SweepError(f"{names['resume']} continues the results file and "
                         f"{names['overwrite']} replaces it: give one of them")
    scene = base if isinstance(base, Scene) else Scene.load(base)
    record = scene.record_bytes()
    base_digest = hashlib.sha256(record).hexdigest()
    stops = {"escape": escape, "max_drift": max_drift, "check_every": check_every}
    runs = plan(scene, read_variations(variations), steps, cool, stops, base_digest, names)
    if not (isinstance(video_every, int) and video_every >= 1):
        raise SweepError(f"{names['video_every']} must be a whole number, 1 or more "
                         f"(got {video_every!r})")
    saved = check_files(base, variations, out, {"save_scenes": save_scenes,
                                                "save_pictures": save_pictures,
                                                "save_videos": save_videos}, len(runs), names,
                        keep_rows=not (resume or overwrite))
    columns = result_columns(saved)
    rows = read_results(out, columns, runs, base_digest) if resume and out is not None else {}
    todo = [run for run in runs if run.number not in rows]

    # The results file is made only once there is a cluster to run on: a sweep that cannot
    # start leaves an earlier file as it was.
    connected: ContextManager[Tuple[Any, Optional[LocalCluster]]] = (
        connection(client, scheduler, workers, retries, timeout, names) if todo
        else contextlib.nullcontext((None, None)))
    results: Optional[ResultsFile] = None
    try:
        with connected as (running, cluster):
            if out is not None:
                results = ResultsFile(out, columns, [rows[n] for n in sorted(rows)])
            if todo:
                _run_all(running, cluster, record, todo, saved, video_every, columns,
                         base_digest, rows, results, progress)
    except KeyboardInterrupt:
        if results is not None:
            results.finish([rows[n] for n in sorted(rows)])
        raise SweepInterrupted(len(rows), len(runs)) from None
    except BaseException:
        if results is not None:
            results.close()
        raise
    ordered = [rows[run.number] for run in runs]
    if results is not None:
        results.finish(ordered)
    return frame(ordered, columns)


def _run_all(client: Any, cluster: Optional[LocalCluster], record: bytes, todo: List[Run],
             saved: Mapping[str, str], video_every: int, columns: List[str], base_digest: str,
             rows: Dict[int, Row], results: Optional[ResultsFile],
             progress: Union[bool, IO[str], None]) -> None:
    """Runs the runs on the client's cluster; each row goes into `rows` (by run number) and the
    results file as its run ends."""
    as_completed = distributed("as_completed")

    futures = {}
    for run in todo:
        future = client.submit(run_one, record, run.number, run.scalars, run.steps, run.cool,
                               saved.get("save_scenes"), key=_task_key(run, saved), pure=False,
                               picture_dir=saved.get("save_pictures"),
                               video_dir=saved.get("save_videos"), video_every=video_every,
                               **run.stops)
        futures[future] = run
    shown = Progress(len(futures), progress)
    finished = as_completed(futures)

    def take(run: Run, row: Mapping[str, Any]) -> None:
        text = row_text(row, run, columns, base_digest)
        rows[run.number] = text
        if results is not None:
            results.append(text)
        shown.update(text["status"])

    try:
        while not finished.is_empty():
            done = finished.next_batch(block=False)
            if not done:
                if cluster is not None and cluster.replace_lost_workers() == 0:
                    for future, run in futures.items():
                        if run.number not in rows:
                            take(run, not_completed_row(run, "every worker process ended"))
                    return
                time.sleep(0.02)
                continue
            for future in done:
                run = futures[future]
                try:
                    row = future.result()
                except Exception as error:  # a run that could not finish anywhere is a row
                    row = not_completed_row(run, f"{type(error).__name__}: {error}")
                take(run, row)
    except BaseException:
        client.cancel(list(futures))
        raise
