"""Parameter sweeps: many variations of one scene, run on a Dask cluster.

    import kelvarin
    results = kelvarin.sweep("examples/stable-cluster.kvrn",
                             [{"C1": c, "steps": 20000} for c in ("0.8", "0.9", "1", "1.1")])

A variation sets any of dt, A1 ... G3 (A, B, C, D, F, G of groups 1 to 3), steps and cool; what it
leaves out comes from the base scene (steps and cool from the arguments of the same name). Values
are read as the window reads typed numbers: "0.85" and 0.85 both give the extended value nearest
0.85; a numpy.longdouble keeps its bits.

Each run gives one row: its settings, the step it failed at and the program's message if a
floating-point error stopped it (the row then describes the state before that step), the
diagnostics of its final state, the largest distance of a present taon from the centre of mass
(max_radius: does the cluster hold together?), the SHA-256 of its final scene record and, on
request, the final scene file. A failed run is a row, never a failed sweep.
"""

import argparse
import errno
import hashlib
import logging
import math
import os
import sys
import tempfile
import time

import numpy as np
import pandas as pd

from . import PARAMETER_NAMES, Scene, StepError, extended

SCALAR_COLUMNS = ("dt",) + PARAMETER_NAMES
VARIATION_COLUMNS = SCALAR_COLUMNS + ("steps", "cool")
FIGURE_COLUMNS = ("kinetic", "potential", "total", "momentum_x", "momentum_y", "momentum_z",
                  "center_x", "center_y", "center_z")

_TRUE = {"1", "true", "yes", "on"}
_FALSE = {"0", "false", "no", "off"}


# --- the variation table ------------------------------------------------------------------------

def _column(name):
    text = str(name).strip()
    upper = text.upper()
    if upper == "DT":
        return "dt"
    if upper in PARAMETER_NAMES:
        return upper
    if text.lower() in ("steps", "cool"):
        return text.lower()
    raise ValueError(f"unknown column '{name}': the columns are {', '.join(VARIATION_COLUMNS)}")


def _is_empty(value):
    if value is None:
        return True
    if isinstance(value, str):
        return value.strip() == ""
    try:
        return bool(pd.isna(value))
    except (TypeError, ValueError):
        return False


def _steps(value):
    if isinstance(value, (bool, np.bool_)):
        raise ValueError(f"must be a whole number, 0 or more (got {value!r})")
    if isinstance(value, str):
        text = value.strip()
        if not text.isdigit():
            raise ValueError(f"must be a whole number, 0 or more (got '{value}')")
        return int(text)
    number = float(value) if not isinstance(value, (int, np.integer)) else int(value)
    if not math.isfinite(number) or number < 0 or number != int(number):
        raise ValueError(f"must be a whole number, 0 or more (got {value!r})")
    return int(number)


def _cool(value):
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    text = str(value).strip().lower()
    if isinstance(value, (int, np.integer, float, np.floating)) and value in (0, 1):
        return bool(value)
    if text in _TRUE:
        return True
    if text in _FALSE:
        return False
    raise ValueError(f"must be true or false (1/0, yes/no, on/off) (got {value!r})")


def read_variations(table):
    """The variations as a list of dicts from a list of dicts, a pandas DataFrame or the path of
    a CSV file (read as text, so each number is taken as written). Keys are the canonical
    column names; empty cells are left out, so the base scene's value stays."""
    if isinstance(table, (str, os.PathLike)):
        frame = pd.read_csv(table, dtype=str, keep_default_na=False, skipinitialspace=True)
        rows = frame.to_dict("records")
    elif isinstance(table, pd.DataFrame):
        rows = table.to_dict("records")
    else:
        rows = [dict(row) for row in table]
    variations = []
    for row in rows:
        variation = {}
        for name, value in row.items():
            column = _column(name)
            if column in variation:
                raise ValueError(f"the column {column} is given twice")
            if not _is_empty(value):
                variation[column] = value
        variations.append(variation)
    return variations


def _settings(run, variation, steps, cool):
    """The run's converted settings: (scalars by name, steps, cool). Raises ValueError naming
    the run and the column of a value that does not read."""
    readers = {name: extended for name in SCALAR_COLUMNS}
    readers.update(steps=_steps, cool=_cool)
    values = {}
    for name, value in variation.items():
        try:
            values[name] = readers[name](value)
        except (ValueError, TypeError) as error:
            message = str(error)
            if message.startswith("value: "):
                message = message[len("value: "):]
            raise ValueError(f"run {run}: {name}: {message}") from None
    scalars = {name: values[name] for name in SCALAR_COLUMNS if name in values}
    run_steps = values.get("steps", steps)
    if run_steps is None:
        raise ValueError(f"run {run}: no steps: give a steps column or steps=")
    return scalars, run_steps, values.get("cool", bool(cool))


# --- one run ------------------------------------------------------------------------------------

def max_radius(scene, center):
    """Largest distance of a present taon from the given centre, in extended precision; NaN
    when no taon is present."""
    positions = scene.positions[scene.present]
    if len(positions) == 0:
        return np.longdouble("nan")
    offsets = positions - np.asarray(center, dtype=np.longdouble)
    return np.sqrt((offsets * offsets).sum(axis=1)).max()


def run_one(record, run, scalars, steps, cool, save_dir=None, threads=1):
    """Runs one variation of the scene record and returns its row (a dict)."""
    scene = Scene.from_record_bytes(record)
    for name, value in scalars.items():
        scene.set_parameter(name, value)
    row = {"run": run, **scalars, "steps": steps, "cool": cool,
           "failed_step": None, "error": ""}
    try:
        scene.step(steps, cool=cool, threads=threads)
    except StepError as error:
        row["failed_step"] = error.step
        row["error"] = error.message
    try:
        figures = scene.diagnostics()
        row["present"] = figures.pop("present")
        row.update(figures)
        row["max_radius"] = max_radius(
            scene, [figures["center_x"], figures["center_y"], figures["center_z"]])
    except FloatingPointError as error:
        row["present"] = int(scene.present.sum())
        row["error"] = row["error"] or f"diagnostics: {error}"
    row["sha256"] = scene.sha256()
    if save_dir is not None:
        path = os.path.join(save_dir, f"run-{run:04d}.kvrn")
        try:
            scene.save(path)
            row["scene_file"] = path
        except OSError as error:
            row["scene_file"] = ""
            row["error"] = row["error"] or f"cannot write {path}: {error.strerror}"
    return row


# --- the sweep ----------------------------------------------------------------------------------

def _cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def local_cluster(workers=None):
    """A LocalCluster of one single-threaded worker process per core (or `workers`), listening
    only on the loopback address, without a dashboard."""
    from distributed import LocalCluster

    # Scheduler and workers run a web server (health and metrics) even without a dashboard;
    # unless told, a worker's listens on every interface and the scheduler's takes 8787.
    return LocalCluster(n_workers=workers or _cores(), processes=True, threads_per_worker=1,
                        host="127.0.0.1", dashboard_address=None, silence_logs=logging.ERROR,
                        scheduler_kwargs={"dashboard_address": "127.0.0.1:0"},
                        worker_dashboard_address="127.0.0.1:0")


class _Progress:
    def __init__(self, total, stream):
        self.total, self.done, self.failed, self.stream = total, 0, 0, stream
        self.live = stream is not None and stream.isatty()
        self.shown = -1

    def update(self, row):
        self.done += 1
        self.failed += 1 if row.get("error") else 0
        if self.stream is None:
            return
        tenth = self.done * 10 // max(self.total, 1)
        if not self.live and tenth == self.shown and self.done < self.total:
            return
        self.shown = tenth
        text = f"kelvarin-sweep: {self.done}/{self.total} runs done, {self.failed} failed"
        self.stream.write(("\r" + text) if self.live else text + "\n")
        if self.live and self.done == self.total:
            self.stream.write("\n")
        self.stream.flush()


def _key(record, run, scalars, steps, cool, save_dir):
    """The task's name, from every bit of what the run depends on: a run is a pure function of
    it, and two runs that differ in a parameter's last bit never share a result."""
    digest = hashlib.sha256(record)
    for name, value in scalars.items():
        digest.update(name.encode() + np.asarray(value, dtype=np.longdouble).tobytes()[:10])
    digest.update(f"{run}|{steps}|{cool}|{save_dir}".encode())
    return f"kelvarin-run-{run}-{digest.hexdigest()}"


def _failed_row(run, scalars, steps, cool, message):
    return {"run": run, **scalars, "steps": steps, "cool": cool, "failed_step": None,
            "error": message, "sha256": ""}


def sweep(base, variations, *, scheduler=None, client=None, workers=None, save_scenes=None,
          steps=None, cool=False, retries=3, progress=True):
    """Runs every variation of `base` (a Scene or a scene file) on Dask and returns one row per
    variation, in table order, as a DataFrame.

    variations: a list of dicts, a DataFrame or a CSV file path (see read_variations).
    scheduler: address of a running Dask scheduler; client: a distributed.Client to use;
    otherwise a local cluster of `workers` processes (default one per core) is started and
    stopped again. save_scenes: folder for each run's final scene (run-NNNN.kvrn; on a remote
    cluster, on the worker's machine). steps, cool: for variations without them. retries: how
    often a run is tried again after its worker was lost or it raised. progress: True for a
    progress line on standard error, a stream for it there, or False.
    """
    from distributed import Client, as_completed

    scene = base if isinstance(base, Scene) else Scene.load(base)
    record = scene.record_bytes()
    table = read_variations(variations)
    settings = [_settings(run, variation, steps, cool) for run, variation in enumerate(table)]
    varied = [name for name in SCALAR_COLUMNS if any(name in v for v in table)]
    save_dir = None
    if save_scenes is not None:
        save_dir = os.path.abspath(save_scenes)
        os.makedirs(save_dir, exist_ok=True)

    cluster = None
    own_client = client is None
    if client is None:
        if scheduler is not None:
            client = Client(scheduler)
        else:
            cluster = local_cluster(workers)
            client = Client(cluster)
    try:
        futures = {}
        for run, (scalars, run_steps, run_cool) in enumerate(settings):
            future = client.submit(run_one, record, run, scalars, run_steps, run_cool, save_dir,
                                   key=_key(record, run, scalars, run_steps, run_cool, save_dir),
                                   retries=retries)
            futures[future] = run
        rows = {}
        stream = sys.stderr if progress is True else (progress or None)
        shown = _Progress(len(futures), stream)
        for future in as_completed(futures):
            run = futures[future]
            try:
                row = future.result()
            except Exception as error:  # a run that could not finish anywhere is still a row
                scalars, run_steps, run_cool = settings[run]
                row = _failed_row(run, scalars, run_steps, run_cool,
                                  f"run not completed: {type(error).__name__}: {error}")
            rows[run] = row
            shown.update(row)
    finally:
        if own_client:
            client.close()
        if cluster is not None:
            cluster.close()
    return _frame([rows[run] for run in range(len(settings))], varied, save_dir is not None)


def _frame(rows, varied, with_files):
    columns = (["run"] + varied + ["steps", "cool", "failed_step", "error", "present"]
               + list(FIGURE_COLUMNS) + ["max_radius", "sha256"]
               + (["scene_file"] if with_files else []))
    data = {}
    for column in columns:
        values = [row.get(column) for row in rows]
        if column in SCALAR_COLUMNS or column in FIGURE_COLUMNS or column == "max_radius":
            data[column] = np.array([np.longdouble("nan") if v is None else v for v in values],
                                    dtype=np.longdouble)
        elif column in ("failed_step", "present"):
            data[column] = pd.array(values, dtype="Int64")
        elif column == "steps":
            data[column] = np.array(values, dtype=np.int64)
        elif column == "cool":
            data[column] = np.array(values, dtype=bool)
        else:
            data[column] = ["" if v is None else v for v in values]
    return pd.DataFrame(data, columns=columns)


def write_csv(frame, path):
    """Writes the results; extended values in the shortest text that reads back to the same
    value. The file appears complete or not at all."""
    text = frame.copy()
    for column in text.columns:
        if text[column].dtype == np.longdouble:
            text[column] = [np.format_float_positional(v, unique=True, trim="-")
                            if v == 0 or 1e-4 <= abs(v) < 1e16 or not math.isfinite(v)
                            else np.format_float_scientific(v, unique=True, trim="-")
                            for v in text[column]]
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".kelvarin-sweep-", suffix=".csv")
    try:
        with os.fdopen(handle, "w", newline="") as stream:
            text.to_csv(stream, index=False)
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


class _CallableModule(type(sys)):
    """kelvarin.sweep(...) runs a sweep; kelvarin.sweep.sweep is the same function."""

    def __call__(self, *arguments, **options):
        return sweep(*arguments, **options)


sys.modules[__name__].__class__ = _CallableModule


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


# --- the command --------------------------------------------------------------------------------

def _arguments(argv):
    parser = argparse.ArgumentParser(
        prog="kelvarin-sweep",
        description="Runs every variation of a Kelvarin scene on a Dask cluster and writes one "
                    "row per run: its settings, where it failed, its final diagnostics and the "
                    "SHA-256 of its final state.")
    parser.add_argument("base", metavar="BASE.kvrn", help="the scene every run starts from")
    parser.add_argument("variations", metavar="VARIATIONS.csv",
                        help="one run per line; columns any of " + ", ".join(VARIATION_COLUMNS))
    parser.add_argument("--out", required=True, metavar="RESULTS.csv", help="the results table")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running Dask scheduler (default: a local cluster)")
    parser.add_argument("--save-scenes", metavar="DIR", help="write each run's final scene here")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="worker processes of the local cluster (default: one per core)")
    parser.add_argument("--steps", type=int, metavar="N", help="steps of runs without a steps column")
    parser.add_argument("--cool", action="store_true", help="cool runs without a cool column")
    parser.add_argument("--retries", type=int, default=3, metavar="K",
                        help="tries again of a run whose worker was lost (default 3)")
    parser.add_argument("--quiet", action="store_true", help="no progress line")
    arguments = parser.parse_args(argv)
    if arguments.workers is not None and arguments.workers < 1:
        parser.error(f"--workers must be 1 or more (got {arguments.workers})")
    if arguments.workers is not None and arguments.scheduler is not None:
        parser.error("--workers sizes the local cluster; with --scheduler the cluster's own "
                     "workers run")
    if arguments.steps is not None and arguments.steps < 0:
        parser.error(f"--steps must be 0 or more (got {arguments.steps})")
    if arguments.retries < 0:
        parser.error(f"--retries must be 0 or more (got {arguments.retries})")
    return arguments


def _check_writable(path):
    if os.path.isdir(path):
        raise IsADirectoryError(errno.EISDIR, "File access denied", path)
    with tempfile.TemporaryFile(dir=os.path.dirname(os.path.abspath(path))):
        pass


def main(argv=None):
    """The kelvarin-sweep command; returns its exit code (2 for a file or table it cannot use)."""
    arguments = _arguments(argv)
    started = time.monotonic()
    try:
        base = Scene.load(arguments.base)
        table = read_variations(arguments.variations)
    except OSError as error:
        return _fail(f"cannot read {error.filename or arguments.variations}: {_message(error)}")
    except ValueError as error:
        return _fail(f"{arguments.variations}: {error}")
    # The results file is tried before the first run, so a long sweep cannot end in a write
    # error it could have foreseen.
    try:
        _check_writable(arguments.out)
    except OSError as error:
        return _fail(f"cannot write {arguments.out}: {_message(error)}")
    try:
        results = sweep(base, table, scheduler=arguments.scheduler, workers=arguments.workers,
                        save_scenes=arguments.save_scenes, steps=arguments.steps,
                        cool=arguments.cool, retries=arguments.retries,
                        progress=None if arguments.quiet else sys.stderr)
    except ValueError as error:
        return _fail(f"{arguments.variations}: {error}")
    except OSError as error:
        return _fail(f"cannot write {error.filename or arguments.save_scenes}: {_message(error)}")
    try:
        write_csv(results, arguments.out)
    except OSError as error:
        return _fail(f"cannot write {arguments.out}: {_message(error)}")
    failed = int((results["error"] != "").sum())
    print(f"runs {len(results)}, failed {failed}, elapsed {time.monotonic() - started:.1f} s, "
          f"results in {arguments.out}")
    return 0


def _message(error):
    """The program's words for an error number, as kelvarin-cli says them."""
    words = {errno.ENOENT: "File not found", errno.ENOTDIR: "File not found",
             errno.EACCES: "File access denied", errno.EPERM: "File access denied",
             errno.EISDIR: "File access denied", errno.EROFS: "File access denied",
             errno.ENOSPC: "Disk full"}
    return words.get(error.errno, error.strerror or str(error))


def _fail(message):
    print(f"kelvarin-sweep: {message}", file=sys.stderr)
    return 2
