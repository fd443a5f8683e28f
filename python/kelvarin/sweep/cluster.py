"""The local cluster: a Dask scheduler in this process and worker processes started with their
own command line, replaced when one dies."""

from __future__ import annotations

import contextlib
import logging
import os
import subprocess
import sys
import tempfile
import time
from typing import IO, Any, Dict, List, Optional

from .dask_names import distributed
from .errors import SchedulerError


def _cores() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def _tail(stream: IO[bytes], size: int = 2000) -> str:
    stream.seek(0)
    text = stream.read().decode(errors="replace").strip()
    return text[-size:] or "no message"


class LocalCluster:
    """A Dask scheduler in this process, on the loopback address only, and `workers` worker
    processes (default one per core), each one single-threaded Dask worker started with its own
    command line (python3 -m kelvarin._worker), so the caller's script never runs again in
    them. A worker process that dies is replaced. The scheduler gives a run whose worker was
    lost to another worker; `retries` is how many lost workers one run may take with it before
    it counts as not completed (Dask's allowed failures). Use as a context manager, or close().
    """

    START_SECONDS = 60

    def __init__(self, workers: Optional[int] = None, retries: int = 3) -> None:
        SchedulerOnly = distributed("LocalCluster")

        if workers is not None and workers < 1:
            raise ValueError(f"workers must be 1 or more (got {workers})")
        if retries < 0:
            raise ValueError(f"retries must be 0 or more (got {retries})")
        self.count = workers or _cores()
        self.processes: List["subprocess.Popen[bytes]"] = []
        self._errors: Dict[int, IO[bytes]] = {}
        self._started = 0
        # The scheduler's own web server (health and metrics) runs even without a dashboard.
        self._scheduler: Any = SchedulerOnly(
            n_workers=0, processes=True, host="127.0.0.1", dashboard_address=None,
            silence_logs=logging.ERROR,
            scheduler_kwargs={"dashboard_address": "127.0.0.1:0", "allowed_failures": retries})
        self.address: str = self._scheduler.scheduler_address
        try:
            for _ in range(self.count):
                self._start_worker()
        except BaseException:
            self.close()
            raise

    def _start_worker(self) -> None:
        package_parent = os.path.dirname(os.path.dirname(os.path.dirname(
            os.path.abspath(__file__))))
        environment = dict(os.environ)
        environment["PYTHONPATH"] = os.pathsep.join(
            [package_parent] + [p for p in environment.get("PYTHONPATH", "").split(os.pathsep)
                                if p])
        self._started += 1
        errors = tempfile.TemporaryFile()
        # A session of its own: Ctrl-C in the terminal reaches the sweep, which ends the
        # workers itself, not the workers in the middle of a run.
        process = subprocess.Popen(
            [sys.executable or "/usr/bin/python3", "-m", "kelvarin._worker", self.address,
             f"kelvarin-worker-{self._started}"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=errors, env=environment,
            start_new_session=True)
        self._errors[process.pid] = errors
        self.processes.append(process)

    def wait_for_workers(self, client: Any) -> None:
        """Waits until every worker process has joined the scheduler. Raises SchedulerError
        when one ended instead, or none joined in START_SECONDS."""
        deadline = time.monotonic() + self.START_SECONDS
        while len(client.scheduler_info()["workers"]) < self.count:
            for process in self.processes:
                if process.poll() is not None:
                    raise SchedulerError(f"a worker process ended as it started (exit "
                                         f"{process.returncode}): "
                                         f"{_tail(self._errors[process.pid])}")
            if time.monotonic() > deadline:
                raise SchedulerError(f"the local cluster's workers did not join within "
                                     f"{self.START_SECONDS} s")
            time.sleep(0.05)

    def replace_lost_workers(self) -> int:
        """Starts a new worker for each worker process that ended, at most as many in all as
        the cluster has workers, so a worker that cannot live is not started for ever. Returns
        the number of worker processes alive."""
        ended = [p for p in self.processes if p.poll() is not None]
        self.processes = [p for p in self.processes if p not in ended]
        for process in ended:
            self._errors.pop(process.pid).close()
            if self._started < 2 * self.count:
                self._start_worker()
        return len(self.processes)

    def close(self) -> None:
        for process in self.processes:
            with contextlib.suppress(OSError):
                if process.stdin is not None:
                    process.stdin.close()  # the worker ends when its standard input closes
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            self._errors.pop(process.pid).close()
        self.processes = []
        self._scheduler.close()

    def __enter__(self) -> "LocalCluster":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()


def local_cluster(workers: Optional[int] = None, retries: int = 3) -> LocalCluster:
    """A LocalCluster (see there)."""
    return LocalCluster(workers, retries)
