"""The sweep itself: the plan handed to the cluster, and each row taken as its run ends."""

from __future__ import annotations

import asyncio
import collections
import concurrent.futures
import contextlib
import hashlib
import logging
import time
import warnings
from typing import (IO, Any, Callable, ContextManager, Deque, Dict, Iterator, List, Mapping,
                    Optional, Tuple, Union)

import pandas as pd

from .. import Scene, _core
from .cluster import LocalCluster
from .columns import PYTHON_NAMES
from .connection import connection
from .dask_names import distributed
from .batches import batch_arguments, batch_runs, seconds_per_step
from .errors import SchedulerError, SweepError, SweepInterrupted
from .outputs import check_files
from .plan import Run, plan
from .progress import Progress
from .results import (ResultsFile, Row, frame, not_completed_row, read_results, result_columns,
                      row_text)
from .runs import run_batch
from .workers import WorkerChecks, wait_for
from .table import Table, read_variations, table_file


def _check_picture(size: Optional[Tuple[int, int]], view: Optional[Tuple[Any, Any, Any]],
                   names: Mapping[str, str]) -> None:
    """A picture size and view that every run can draw, checked before any run as the renderer
    checks them (without drawing, which would load the drawing into this process)."""
    if size is not None:
        drawable = (isinstance(size, tuple) and len(size) == 2
                    and all(isinstance(side, int) and not isinstance(side, bool)
                            for side in size))
        try:
            if drawable:
                _core._check_picture(size[0], size[1], None)
        except ValueError:
            drawable = False
        if not drawable:
            raise SweepError(f"{names['picture_size']} must be a width and a height of 1 to "
                             f"16384 pixels (got {size!r})")
    if view is not None:
        try:
            _core._check_picture(1, 1, view)
        except (TypeError, ValueError) as error:
            raise SweepError(f"{names['view']} must be a turn, a tilt and a zoom, angles "
                             f"finite and zoom above 0 (got {view!r}: {error})") from None


@contextlib.contextmanager
def _quiet_dask() -> Iterator[None]:
    """Dask's own log lines (a lost scheduler's traceback among them) kept from the user:
    the sweep says what happened in its own words."""
    distributed("Client")  # Dask sets its loggers up as it loads: after that, here
    names = [name for name in logging.Logger.manager.loggerDict
             if name.split(".")[0] in ("distributed", "tornado", "asyncio")]
    loggers = [logging.getLogger(name) for name in ["distributed", "tornado", "asyncio", *names]]
    levels = [logger.level for logger in loggers]
    for logger in loggers:
        logger.setLevel(logging.CRITICAL + 1)
    try:
        yield
    finally:
        for logger, level in zip(loggers, levels):
            logger.setLevel(level)


def sweep(base: Union[Scene, str], variations: Table, *, out: Optional[str] = None,
          resume: bool = False, scheduler: Optional[str] = None, client: Any = None,
          workers: Optional[int] = None, save_scenes: Optional[str] = None,
          save_pictures: Optional[str] = None, save_videos: Optional[str] = None,
          video_every: int = 1, steps: Optional[int] = None, cool: bool = False,
          escape: Any = None, max_drift: Any = None, check_every: Any = 1, retries: int = 3,
          timeout: float = 10, overwrite: bool = False, batch: Optional[int] = None,
          threads: int = 1, save_energies: Optional[str] = None,
          save_trajectories: Optional[str] = None, save_histories: Optional[str] = None,
          every: int = 1,
          picture_size: Optional[Tuple[int, int]] = None,
          view: Optional[Tuple[Any, Any, Any]] = None,
          progress: Union[bool, IO[str], None] = True,
          names: Optional[Mapping[str, str]] = None) -> "pd.DataFrame":
    """Runs every variation of `base` (a Scene or a scene file) on Dask and returns one row per
    variation, in table order, as a DataFrame.

    variations: a list of dicts, a DataFrame or a CSV file path (see read_variations).
    out: the results file; each run's row is on disk in it (flushed and synced) as soon as the
    run ends, and at the end the file holds the rows in run order. resume: keep the rows of an
    existing `out` made from the same base scene and the same rows, and run only the others
    (runs not completed are run again). overwrite: replace an existing `out` that holds rows;
    without resume or overwrite such a file is kept and the sweep refuses to start
    (SweepError). scheduler: address of a running Dask scheduler; client: a
    distributed.Client to use; otherwise a LocalCluster of `workers` processes (default one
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
    stream for it there, or False (in a notebook, True shows it as an output updated in
    place). batch: runs handed to a worker at once (default: as many as take about a quarter
    of a second, from a measured step of the base scene); threads: threads of each run.
    save_energies, save_trajectories: folders for each run's energy series (run-NNNN.csv, as
    kelvarin.EnergySeries writes it) and trajectory (run-NNNN.xyz, as kelvarin.Trajectory), a
    record every `every` steps. save_histories: a folder for each run's exact history
    (run-NNNN.kvrh, as kelvarin.History writes it), which kelvarin.read_history and
    kelvarin-cli replay turn into the run's state at any step, bit for bit. picture_size: (width, height) of pictures and movies (default
    the window's view at start-up); view: (turn, tilt, zoom) as Scene.render takes it.

    Every worker first runs a check (it imports kelvarin and steps a fixed scene): a worker
    that fails it, or whose build digest differs from this process's, takes no run, and a
    SweepWarning names it and says why. With no fit worker for `timeout` seconds the sweep
    raises SchedulerError (the rows finished so far stay in `out`). A scheduler that goes away
    and is not back within `timeout` ends the sweep: a SweepWarning says so, and its
    remaining rows are "not completed" with that reason, for resume=True to run.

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
    runs = plan(scene, read_variations(variations), steps, cool, stops, base_digest, names,
                table_file(variations))
    # None leaves batch and threads to the sweep; every is used only with a record to keep.
    for name, value in (("batch", batch), ("threads", threads), ("every", every),
                        ("video_every", video_every)):
        if (value is not None or name == "video_every") and not (
                isinstance(value, int) and not isinstance(value, bool) and value >= 1):
            raise SweepError(f"{names[name]} must be a whole number, 1 or more (got {value!r})")
    _check_picture(picture_size, view, names)
    options = {"video_every": video_every, "threads": threads, "every": every,
               "picture_size": picture_size, "view": view}
    saved = check_files(base, variations, out, {"save_scenes": save_scenes,
                                                "save_pictures": save_pictures,
                                                "save_videos": save_videos,
                                                "save_energies": save_energies,
                                                "save_trajectories": save_trajectories,
                                                "save_histories": save_histories},
                        len(runs), names,
                        keep_rows=not (resume or overwrite))
    columns = result_columns(saved)
    rows = (read_results(out, columns, runs, base_digest, names) if resume and out is not None
            else {})
    todo = [run for run in runs if run.number not in rows]

    # The results file is made only once there is a cluster to run on: a sweep that cannot
    # start leaves an earlier file as it was.
    connected: ContextManager[Tuple[Any, Optional[LocalCluster]]] = (
        connection(client, scheduler, workers, retries, timeout, names) if todo
        else contextlib.nullcontext((None, None)))
    results: Optional[ResultsFile] = None
    try:
        with _quiet_dask(), connected as (running, cluster):
            if out is not None:
                results = ResultsFile(out, columns, [rows[n] for n in sorted(rows)])
            if todo:
                _run_all(running, cluster, record, todo, saved, options, columns,
                         base_digest, rows, results, progress, batch, timeout, scene,
                         names)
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


class SweepWarning(UserWarning):
    """What a sweep says on the way: a worker it refused, a scheduler that went away."""


# How often the sweep looks at the scheduler's workers.
LOOK_SECONDS = 0.2
# How often a batch may fail on workers that could not run it before its runs count as not
# completed.
WORKER_FAULTS = 3
# A finished batch's rows come from its worker in milliseconds; one that does not answer in this
# time has ended, and the rows with it.
FETCH_SECONDS = 10.0


def _worker_fault(error: BaseException) -> bool:
    """An error that says the worker could not take the task (it cannot unpickle or import
    it), not that the run failed."""
    import pickle

    return isinstance(error, (ImportError, pickle.UnpicklingError, AttributeError, EOFError))


# What a call to a scheduler that is going away raises.
_GOING_AWAY = (OSError, TimeoutError, asyncio.CancelledError, concurrent.futures.CancelledError)


class _Runs:
    """Hands the batches to fit workers, a few per worker at a time, and takes each batch's rows
    as it ends."""

    def __init__(self, client: Any, cluster: Optional[LocalCluster], record: bytes,
                 batches: List[List[Run]], arguments: Callable[[List[Run]], Any],
                 take: Callable[[Run, Mapping[str, Any], bool], None], shown: Progress,
                 timeout: float,
                 names: Mapping[str, str]) -> None:
        self.client, self.cluster, self.record = client, cluster, record
        self.waiting: Deque[List[Run]] = collections.deque(batches)
        self.arguments, self.take, self.timeout = arguments, take, timeout
        self.names, self.shown = names, shown
        self.running: Dict[Any, List[Run]] = {}
        self.allowed: Dict[Any, List[str]] = {}  # the workers each batch was given to
        self.faults: Dict[int, int] = {}
        self.checks = WorkerChecks(client)
        self.address = str(client.scheduler.address)
        self._submitted = 0

    def run(self) -> None:
        unfit_since: Optional[float] = None
        silent_since: Optional[float] = None
        while self.waiting or self.running:
            if self.client.status != "running" and not self._scheduler_back():
                self._lost(f"the scheduler at {self.address} went away",
                           f" and was not back within {self.timeout:g} s")
                return
            if self.cluster is not None and self.cluster.replace_lost_workers() == 0:
                self._lost("every worker process ended")
                return
            try:
                self.checks.refresh()
            except _GOING_AWAY:
                # The scheduler is going away: the client's status says so in a moment.
                silent_since = silent_since or time.monotonic()
                if time.monotonic() - silent_since > self.timeout + 5:
                    self._lost(f"the scheduler at {self.address} went away")
                    return
                time.sleep(LOOK_SECONDS)
                continue
            silent_since = None
            for news in self.checks.take_news():
                warnings.warn(news, SweepWarning, stacklevel=4)
            if self.checks.none_fit():
                unfit_since = unfit_since or time.monotonic()
                if time.monotonic() - unfit_since > self.timeout:
                    raise SchedulerError(self._no_fit_worker())
            else:
                unfit_since = None
            try:
                self._submit()
                wait_for([*self.running, *self.checks.checking.values()], LOOK_SECONDS)
            except _GOING_AWAY:
                continue  # as above
            self._collect()

    def _submit(self) -> None:
        fit = list(self.checks.fit)
        while fit and self.waiting and len(self.running) < 2 * len(fit) + 1:
            batch = self.waiting.popleft()
            self._submitted += 1
            first, last = batch[0].number, batch[-1].number
            digest = hashlib.sha256("|".join(run.digest for run in batch).encode()).hexdigest()
            future = self.client.submit(
                run_batch, self.record, self.arguments(batch), workers=fit,
                allow_other_workers=False, pure=False,
                key=f"kelvarin-runs-{first}-{last}-{digest[:16]}-{self._submitted}")
            self.running[future] = batch
            self.allowed[future] = fit

    def _collect(self) -> None:
        present = set(self.checks.present)
        for future, allowed in list(self.allowed.items()):
            # A batch whose workers are all gone would wait for them for ever: it goes to the
            # fit workers there are now.
            if future.status == "pending" and not present.intersection(allowed):
                future.cancel()
                self.waiting.appendleft(self.running.pop(future))
                del self.allowed[future]
        for future in [f for f in self.running if f.status != "pending"]:
            batch = self.running.pop(future)
            del self.allowed[future]
            status = future.status
            if status == "finished":
                try:
                    rows = future.result(timeout=FETCH_SECONDS)
                except _GOING_AWAY:
                    # The worker that holds the rows ended before they were fetched, and the
                    # batch may run on no other: it is given again.
                    future.cancel()
                    self.waiting.appendleft(batch)
                    continue
                for run, row in zip(batch, rows):
                    self.take(run, row, True)
                continue
            if status == "lost":
                # The worker that held its rows ended before they were fetched: the batch is
                # given again (the scheduler would wait for one of its allowed workers).
                future.cancel()
            if status != "error" or self.client.status != "running":
                self.waiting.appendleft(batch)  # the scheduler lost it: given again
                continue
            error = future.exception()
            faults = self.faults.get(batch[0].number, 0) + 1
            if _worker_fault(error) and faults <= WORKER_FAULTS:
                # The worker's fault, not the runs': one that cannot take runs takes no more,
                # they go to another. (A worker that ended mid-run, EOFError, is replaced.)
                cannot_take = not isinstance(error, EOFError)
                for address in self._erred_on(future) if cannot_take else []:
                    self.checks.refuse(address, f"it could not take its runs "
                                                f"({type(error).__name__}: {error})")
                self.faults[batch[0].number] = faults
                self.waiting.appendleft(batch)
                continue
            for run in batch:
                self.take(run, not_completed_row(run, f"{type(error).__name__}: {error}"), True)

    def _erred_on(self, future: Any) -> List[str]:
        """The workers on which a batch failed, as the scheduler knows them."""
        key = future.key

        def erred_on(dask_scheduler: Any) -> List[str]:
            task = dask_scheduler.tasks.get(key)
            return sorted(getattr(task, "erred_on", None) or ()) if task is not None else []

        try:
            return list(self.client.run_on_scheduler(erred_on))
        except _GOING_AWAY:
            return []

    def _scheduler_back(self) -> bool:
        """Waits while the client reconnects (it tries for the timeout); True when the
        scheduler is back, its batches then given again to its workers once checked."""
        while self.client.status == "connecting":
            time.sleep(0.05)
        if self.client.status != "running":
            return False
        self.checks.forget()
        for batch in self.running.values():
            self.waiting.appendleft(batch)
        self.running.clear()
        self.allowed.clear()
        return True

    def _lost(self, why: str, more: str = "") -> None:
        done, total = self.shown.done, self.shown.total
        for batch in [*self.running.values(), *self.waiting]:
            for run in batch:
                self.take(run, not_completed_row(run, why), False)
        self.shown.show()
        self.running.clear()
        self.allowed.clear()
        self.waiting.clear()
        warnings.warn(f"{why}{more} after {done} of {total} runs; the other {total - done} are "
                      f"not completed: {self._again()} runs them", SweepWarning, stacklevel=4)

    def _again(self) -> str:
        """How the runs not done are run: the same command or call, resumed."""
        resume = self.names["resume"]
        return f"the same {'command' if resume.startswith('--') else 'sweep'} with {resume}"

    def _no_fit_worker(self) -> str:
        # Runs already made are in the results: say how the rest are made.
        done, total = self.shown.done, self.shown.total
        rest = (f"; {done} of {total} runs are done, {self._again()} runs the rest"
                if done > 0 else "")
        if not self.checks.present:
            return (f"the Dask scheduler at {self.address} has no workers: none joined within "
                    f"{self.timeout:g} s{rest}")
        refused = "; ".join(f"{address}: {why}" for address, why in self.checks.refused.items()
                            if address in self.checks.present)
        return (f"no worker of the scheduler at {self.address} can take runs, after "
                f"{done} of {total} runs: {refused}{rest}")


def _run_all(client: Any, cluster: Optional[LocalCluster], record: bytes, todo: List[Run],
             saved: Mapping[str, str], options: Mapping[str, Any], columns: List[str],
             base_digest: str,
             rows: Dict[int, Row], results: Optional[ResultsFile],
             progress: Union[bool, IO[str], None], batch: Optional[int],
             timeout: float, scene: Scene, names: Mapping[str, str]) -> None:
    """Runs the runs on the client's cluster; each row goes into `rows` (by run number) and the
    results file as its run ends."""
    shown = Progress(len(todo), progress)

    def take(run: Run, row: Mapping[str, Any], show: bool = True) -> None:
        text = row_text(row, run, columns, base_digest)
        rows[run.number] = text
        if results is not None:
            results.append(text)
        shown.update(text["status"], show)

    workers = len(client.scheduler_info()["workers"]) or 1
    step = 0.0 if batch is not None else seconds_per_step(scene, options["threads"])
    batches = batch_runs(todo, workers, step, batch)
    runs = _Runs(client, cluster, record, batches,
                 lambda runs: batch_arguments(runs, saved, options), take, shown,
                 timeout,
                 names)
    try:
        runs.run()
    except BaseException:
        if client.status == "running":
            with contextlib.suppress(Exception):  # the error that got here says more
                client.cancel([*runs.running, *runs.checks.checking.values()])
        raise
