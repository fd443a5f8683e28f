"""Batches: runs handed to a worker together, sized from the runs' cost, so that a task's own
cost (a few milliseconds in the client and the scheduler) stays small beside its runs."""

from __future__ import annotations

import math
import time
from typing import Any, Dict, List, Mapping, Optional, Sequence

from .. import Scene
from .plan import Run

# A batch of about this many seconds of runs: long beside a task's cost, short beside a sweep.
BATCH_SECONDS = 0.25
# Enough batches that every worker has several, so the last ones end close together.
BATCHES_PER_WORKER = 4


def seconds_per_step(scene: Scene, threads: int = 1) -> float:
    """What one step of the scene costs here, measured on a copy over at least 20 ms."""
    trial = scene.copy()
    steps, started = 0, time.perf_counter()
    while True:
        try:
            trial.step(8, threads=threads)
        except Exception:  # a scene that cannot step: its runs end at once
            break
        steps += 8
        if time.perf_counter() - started > 0.02 or steps >= 4096:
            break
    return (time.perf_counter() - started) / max(steps, 1)


def batch_runs(runs: Sequence[Run], workers: int, step_seconds: float,
               size: Optional[int] = None) -> List[List[Run]]:
    """The runs in plan order cut into batches: `size` runs each when given, else as many as
    make about BATCH_SECONDS, and never so many that fewer than BATCHES_PER_WORKER batches
    per worker remain."""
    if size is not None:
        return [list(runs[n:n + size]) for n in range(0, len(runs), size)]
    most = max(1, math.ceil(len(runs) / (BATCHES_PER_WORKER * max(workers, 1))))
    batches: List[List[Run]] = []
    batch: List[Run] = []
    cost = 0.0
    for run in runs:
        # A run costs its steps, and a little for its start and its row even with none.
        run_cost = (run.steps + 1) * step_seconds + 0.0002
        if batch and cost + run_cost > 2 * BATCH_SECONDS:  # a long run: a batch of its own
            batches.append(batch)
            batch, cost = [], 0.0
        batch.append(run)
        cost += run_cost
        if cost >= BATCH_SECONDS or len(batch) >= most:
            batches.append(batch)
            batch, cost = [], 0.0
    if batch:
        batches.append(batch)
    return batches


def batch_arguments(batch: Sequence[Run], saved: Mapping[str, str],
                    options: Mapping[str, Any]) -> List[Dict[str, Any]]:
    """run_one's arguments (after the record) for each run of a batch; options are those the
    same for every run (threads, video_every, every, picture_size, view)."""
    return [{"run": run.number, "scalars": run.scalars, "steps": run.steps, "cool": run.cool,
             "save_dir": saved.get("save_scenes"), "picture_dir": saved.get("save_pictures"),
             "video_dir": saved.get("save_videos"), "energy_dir": saved.get("save_energies"),
             "trajectory_dir": saved.get("save_trajectories"),
             "history_dir": saved.get("save_histories"), **options, **run.stops}
            for run in batch]
