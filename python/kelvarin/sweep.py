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
run's status (ok, failed, not completed); the steps it made and why it stopped (completed,
escape, max_drift or error: the columns escape, max_drift and check_every stop a run early as
Scene.run does); the step it failed at and the program's message if a
floating-point error stopped it (the row then describes the state before that step); the
diagnostics of its final state; the largest distance of a present taon from the centre of mass
(max_radius: does the cluster hold together?); the SHA-256 of its final scene record; on request
the final scene file; and the SHA-256 of the base scene's record and of the run's inputs, by
which a sweep resumed from its results file knows the rows it can keep. A results file reads
again as a variations table. A failed run is a row, never a failed sweep.
"""

import argparse
import contextlib
import csv
import hashlib
import inspect
import io
import logging
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

from . import PARAMETER_NAMES, Scene, StepError, _core, check_outputs, extended, format_exact

SCALAR_COLUMNS = ("dt",) + PARAMETER_NAMES
# A run stops early when a taon goes farther than `escape` from the taons' mean position, or the
# total energy drifts by more than `max_drift` of its start, checked every `check_every` steps.
STOP_COLUMNS = ("escape", "max_drift", "check_every")
VARIATION_COLUMNS = SCALAR_COLUMNS + ("steps", "cool") + STOP_COLUMNS
FIGURE_COLUMNS = ("kinetic", "potential", "total", "momentum_x", "momentum_y", "momentum_z",
                  "center_x", "center_y", "center_z")
# Columns of a results file that a variations table may hold and that the runs ignore, so a
# results file serves as a table again.
RESULT_COLUMNS = ("run", "status", "steps_done", "stopped", "failed_step", "error",
                  "present") + FIGURE_COLUMNS + (
    "max_radius", "sha256", "scene_file", "picture_file", "video_file", "base_sha256",
    "input_sha256")

OK, FAILED, NOT_COMPLETED = "ok", "failed", "not completed"

# How the sweep's options are named in its messages: as Python arguments or as the command's.
PYTHON_NAMES = {"out": "out=", "save_scenes": "save_scenes=", "save_pictures": "save_pictures=",
                "save_videos": "save_videos=", "video_every": "video_every=", "steps": "steps=",
                "resume": "resume=True", "scheduler": "scheduler=", "escape": "escape=",
                "max_drift": "max_drift=", "check_every": "check_every="}
COMMAND_NAMES = {"out": "--out", "save_scenes": "--save-scenes", "save_pictures": "--save-pictures",
                 "save_videos": "--save-videos", "video_every": "--video-every", "steps": "--steps",
                 "resume": "--resume", "scheduler": "--scheduler", "escape": "--escape",
                 "max_drift": "--max-drift", "check_every": "--check-every"}

_TRUE = {"1", "true", "yes", "on"}
_FALSE = {"0", "false", "no", "off"}
_SPECIAL = {"NAN": "nan", "INF": "inf", "+INF": "inf", "-INF": "-inf"}


class SweepError(Exception):
    """A sweep that cannot start; nothing has run and nothing is written."""


class TableError(SweepError, ValueError):
    """A variations table (or a results file to resume) that cannot be used."""


class SchedulerError(SweepError, ConnectionError):
    """No scheduler to run on: none answered, it has no workers, or no worker process started."""


class SweepInterrupted(KeyboardInterrupt):
    """Ctrl-C during a sweep: `finished` of `total` runs are done (and in the results file)."""

    def __init__(self, finished, total):
        super().__init__(finished, total)
        self.finished, self.total = finished, total


# --- the variations table -----------------------------------------------------------------------

def _column(name):
    text = str(name).strip()
    upper = text.upper()
    if upper == "DT":
        return "dt"
    if upper in PARAMETER_NAMES:
        return upper
    if text.lower() in VARIATION_COLUMNS + RESULT_COLUMNS:
        return text.lower()
    raise TableError(f"unknown column '{name}': the columns are {', '.join(VARIATION_COLUMNS)}")


def _header(names):
    columns = []
    for name in names:
        column = _column(name)
        if column in columns:
            raise TableError(f"the column {column} appears twice")
        columns.append(column)
    return columns


def _is_empty(value):
    if value is None:
        return True
    if isinstance(value, str):
        return value.strip() == ""
    try:
        return bool(pd.isna(value))
    except (TypeError, ValueError):
        return False


def _blank(fields):
    return not fields or (len(fields) == 1 and fields[0].strip() == "")


def _csv_rows(path):
    """(line, fields) of each record of a CSV file after its header, and the header; blank lines
    are skipped, quoted fields may hold commas and line breaks."""
    with open(path, newline="", encoding="utf-8-sig") as stream:
        try:
            text = stream.read()
        except UnicodeDecodeError as error:
            raise TableError(f"not UTF-8 text (byte {error.start + 1})") from None
    reader = csv.reader(io.StringIO(text), strict=True)
    header, rows, line = None, [], 1
    try:
        for fields in reader:
            start, line = line, reader.line_num + 1
            if _blank(fields):
                continue
            if header is None:
                header = fields
            elif len(fields) != len(header):
                raise TableError(f"line {start}: {len(fields)} fields, the header has "
                                 f"{len(header)}")
            else:
                rows.append((start, fields))
    except csv.Error as error:
        raise TableError(f"line {line}: {error}") from None
    if header is None:
        raise TableError("no header line: the first line names the columns, e.g. C1,steps")
    return header, rows


def read_variations(table):
    """The variations as a list of (where, dict): from a list of dicts, a pandas DataFrame or
    the path of a CSV file (read as text, so each number is taken as written). `where` names
    the row in messages ("line 3 (run 1)" or "run 1"). Keys are the canonical column names;
    empty cells are left out, so the base scene's value stays. Columns of a results file other
    than the variation columns are ignored. Raises TableError."""
    if isinstance(table, (str, os.PathLike)):
        header, records = _csv_rows(table)
        columns = _header(header)
        rows = [(f"line {line} (run {run})", dict(zip(columns, fields)))
                for run, (line, fields) in enumerate(records)]
    elif isinstance(table, pd.DataFrame):
        columns = _header(table.columns)
        rows = [(f"run {run}", dict(zip(columns, values)))
                for run, values in enumerate(table.itertuples(index=False, name=None))]
    else:
        rows = []
        for run, row in enumerate(table):
            if not isinstance(row, dict):
                raise TableError(f"run {run}: a variation is a dict of column to value, "
                                 f"not {type(row).__name__}")
            columns = _header(row.keys())
            rows.append((f"run {run}", dict(zip(columns, row.values()))))
    return [(where, {name: value for name, value in row.items()
                     if name in VARIATION_COLUMNS and not _is_empty(value)})
            for where, row in rows]


def _scalar(value):
    if isinstance(value, str) and value.strip().upper() in _SPECIAL:
        return np.longdouble(_SPECIAL[value.strip().upper()])
    return extended(value)


def _steps(value):
    if isinstance(value, (bool, np.bool_)):
        raise ValueError(f"must be a whole number, 0 or more (got {value!r})")
    if isinstance(value, str):
        text = value.strip()
        if not text.isdigit():
            raise ValueError(f"must be a whole number, 0 or more (got '{value}')")
        return int(text)
    if not isinstance(value, (int, np.integer, float, np.floating)):
        raise ValueError(f"must be a whole number, 0 or more (got {value!r})")
    if not np.isfinite(value) or value < 0 or value != int(value):
        raise ValueError(f"must be a whole number, 0 or more (got {value!r})")
    return int(value)


def _cool(value):
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    if isinstance(value, (int, np.integer, float, np.floating)) and value in (0, 1):
        return bool(value)
    text = str(value).strip().lower()
    if text in _TRUE:
        return True
    if text in _FALSE:
        return False
    raise ValueError(f"must be true or false (1/0, yes/no, on/off) (got {value!r})")


def _positive(value):
    number = _scalar(value)
    if not number > 0:
        raise ValueError(f"must be a distance above 0 (got {value!r})")
    return number


def _tolerance(value):
    number = _scalar(value)
    if not number >= 0:
        raise ValueError(f"must be 0 or more (got {value!r})")
    return number


def _period(value):
    period = _steps(value)
    if period < 1:
        raise ValueError(f"must be a whole number, 1 or more (got {value!r})")
    return period


class _Run:
    """One run's inputs: every parameter's value, its steps, cooling and stop conditions, and
    their digest."""

    def __init__(self, number, scalars, steps, cool, stops, base_digest):
        self.number, self.scalars, self.steps, self.cool = number, scalars, steps, cool
        self.stops = stops  # escape, max_drift (None when not set), check_every
        digest = hashlib.sha256(f"kelvarin-sweep-run|{base_digest}|".encode())
        for name in SCALAR_COLUMNS:
            digest.update(_bits(scalars[name]))
        digest.update(f"|{steps}|{int(cool)}".encode())
        for name in STOP_COLUMNS:
            value = stops[name]
            digest.update(b"|" + (b"-" if value is None else
                                  str(value).encode() if name == "check_every" else
                                  _bits(value)))
        self.digest = digest.hexdigest()


def _bits(value):
    return np.asarray(value, dtype=np.longdouble).tobytes()[:10]


def _plan(scene, table, steps, cool, stops, base_digest, names):
    """Every run's inputs, each value read before any run starts. Raises TableError naming the
    row and the column of a value that does not read."""
    base = {name: scene.parameter(name) for name in SCALAR_COLUMNS}
    readers = dict.fromkeys(SCALAR_COLUMNS, _scalar)
    readers.update(steps=_steps, cool=_cool, escape=_positive, max_drift=_tolerance,
                   check_every=_period)
    defaults = {}
    for name, value in stops.items():
        try:
            defaults[name] = None if value is None else readers[name](value)
        except (ValueError, TypeError) as error:
            raise TableError(f"{names[name]}: {error}") from None
    runs = []
    for number, (where, variation) in enumerate(table):
        values = {}
        for name, value in variation.items():
            try:
                values[name] = readers[name](value)
            except (ValueError, TypeError) as error:
                message = str(error)
                if message.startswith("value: "):
                    message = message[len("value: "):]
                raise TableError(f"{where}: {name}: {message}") from None
        run_steps = values.get("steps", steps)
        if run_steps is None:
            raise TableError(f"{where}: no steps: give a steps column or {names['steps']}")
        scalars = {name: values.get(name, base[name]) for name in SCALAR_COLUMNS}
        run_stops = {name: values.get(name, defaults[name]) for name in STOP_COLUMNS}
        runs.append(_Run(number, scalars, run_steps, values.get("cool", bool(cool)), run_stops,
                         base_digest))
    return runs


# --- one run ------------------------------------------------------------------------------------

def max_radius(scene, center):
    """Largest distance of a present taon from the given centre, in extended precision; NaN
    when no taon is present."""
    positions = scene.positions[scene.present]
    if len(positions) == 0:
        return np.longdouble("nan")
    offsets = positions - np.asarray(center, dtype=np.longdouble)
    return np.sqrt((offsets * offsets).sum(axis=1)).max()


# What a sweep may keep of each run besides its row: (file column, extension), by option.
SAVED = {"save_scenes": ("scene_file", ".kvrn"), "save_pictures": ("picture_file", ".png"),
         "save_videos": ("video_file", ".mp4")}


def _saved_file(folder, run, extension):
    return os.path.join(folder, f"run-{run:04d}{extension}")


def _write_whole_bytes(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".kelvarin-sweep-")
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(data)
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(temporary)
        raise


def run_one(record, run, scalars, steps, cool, save_dir=None, threads=1, escape=None,
            max_drift=None, check_every=1, picture_dir=None, video_dir=None, video_every=1):
    """Runs one variation of the scene record and returns its row (a dict): `scalars` sets
    some or all of dt, A1 ... G3; escape, max_drift and check_every stop it early as
    Scene.run does. save_dir, picture_dir and video_dir keep its final scene, a picture of its
    final state and a movie of the run (a frame every video_every steps) as run-NNNN.kvrn,
    .png and .mp4."""
    from . import Video

    scene = Scene.from_record_bytes(record)
    for name, value in scalars.items():
        scene.set_parameter(name, value)
    row = {"run": run, **{name: scene.parameter(name) for name in SCALAR_COLUMNS},
           "steps": steps, "cool": cool, "escape": escape, "max_drift": max_drift,
           "check_every": check_every, "status": OK, "failed_step": None, "error": ""}
    video = None
    if video_dir is not None:
        path = _saved_file(video_dir, run, ".mp4")
        video = Video(path, every=video_every)
        row["video_file"] = path
    try:
        done = scene.run(steps, cool=cool, threads=threads, escape=escape, max_drift=max_drift,
                         every=check_every, video=video)
        row["steps_done"], row["stopped"] = done.steps, done.reason
    except StepError as error:
        row["failed_step"] = error.step
        row["error"] = error.message
        row["steps_done"], row["stopped"] = error.step - 1, "error"
    except FloatingPointError as error:  # the drift's figures cannot be computed
        row["error"] = f"diagnostics: {error}"
        row["steps_done"], row["stopped"] = scene.step_count, "error"
    except OSError as error:  # the movie could not be written; it has been removed
        row["error"] = f"cannot write {error.filename}: {error.strerror}"
        row["steps_done"], row["stopped"] = scene.step_count, "error"
        row["video_file"], video_dir = "", None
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
    saves = [("scene_file", save_dir, ".kvrn", scene.save),
             ("picture_file", picture_dir, ".png",
              lambda path: _write_whole_bytes(path, scene._repr_png_())),
             ("video_file", video_dir, ".mp4", lambda path: video.close())]
    for column, folder, extension, save in saves:
        if folder is None:
            continue
        path = _saved_file(folder, run, extension)
        try:
            save(path)
            row[column] = path
        except OSError as error:
            row[column] = ""
            row["error"] = row["error"] or f"cannot write {path}: {error.strerror}"
    if row["error"]:
        row["status"] = FAILED
    return row


# --- rows as text -------------------------------------------------------------------------------

def _columns(saved):
    return (["run", *SCALAR_COLUMNS, "steps", "cool", *STOP_COLUMNS, "status", "steps_done",
             "stopped", "failed_step", "error",
             "present", *FIGURE_COLUMNS, "max_radius", "sha256"]
            + [SAVED[option][0] for option in SAVED if option in saved]
            + ["base_sha256", "input_sha256"])


def _text(value):
    if value is None:
        return ""
    if isinstance(value, (bool, np.bool_)):
        return "true" if value else "false"
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    if isinstance(value, (float, np.floating)):
        return format_exact(np.longdouble(value))
    return str(value)


def _row_text(row, run, columns, base_digest):
    """A run's row as the text the results file holds, every number exactly."""
    values = {**row, "base_sha256": base_digest, "input_sha256": run.digest}
    return {column: _text(values.get(column)) for column in columns}


def _not_completed_row(run, message):
    return {"run": run.number, **run.scalars, "steps": run.steps, "cool": run.cool, **run.stops,
            "status": NOT_COMPLETED, "error": f"run not completed: {message}"}


def _number(text):
    return np.longdouble("nan") if text == "" else _scalar(text)


def _frame(rows, columns):
    """The results as a DataFrame: parameters as their exact text (the way they were set, and
    as a table takes them again), the figures as numpy.longdouble."""
    data = {}
    for column in columns:
        values = [row[column] for row in rows]
        if column in FIGURE_COLUMNS or column == "max_radius":
            data[column] = np.array([_number(v) for v in values], dtype=np.longdouble)
        elif column in ("run", "steps", "check_every"):
            data[column] = np.array([int(v) for v in values], dtype=np.int64)
        elif column in ("failed_step", "present", "steps_done"):
            data[column] = pd.array([int(v) if v else None for v in values], dtype="Int64")
        elif column == "cool":
            data[column] = np.array([v == "true" for v in values], dtype=bool)
        else:
            data[column] = values
    return pd.DataFrame(data, columns=columns)


# --- the results file ---------------------------------------------------------------------------

def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _write_whole(path, columns, rows):
    """Writes the file as a new one renamed over the old, synced: it is complete or not there."""
    path = os.path.realpath(path)
    folder = os.path.dirname(path)
    try:
        mode = os.stat(path).st_mode & 0o7777
    except FileNotFoundError:
        mode = 0o666 & ~_umask()
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".kelvarin-sweep-", suffix=".csv")
    try:
        with os.fdopen(handle, "w", newline="", encoding="utf-8") as stream:
            writer = csv.DictWriter(stream, columns, lineterminator="\n")
            writer.writeheader()
            writer.writerows(rows)
            stream.flush()
            os.fsync(stream.fileno())
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(temporary)
        raise
    _sync_folder(folder)


def _sync_folder(folder):
    descriptor = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)


class ResultsFile:
    """The results file of a running sweep: each finished run's row is appended, flushed and
    synced as it comes in; at the end the file is rewritten with the rows in run order."""

    def __init__(self, path, columns, rows):
        self.path, self.columns = os.path.realpath(path), columns
        _write_whole(self.path, columns, rows)
        self._stream = open(self.path, "a", newline="", encoding="utf-8")
        self._writer = csv.DictWriter(self._stream, columns, lineterminator="\n")

    def append(self, row):
        self._writer.writerow(row)
        self._stream.flush()
        os.fsync(self._stream.fileno())

    def finish(self, rows):
        self.close()
        _write_whole(self.path, self.columns, rows)

    def close(self):
        if self._stream is not None:
            self._stream.close()
            self._stream = None


def read_results(path, columns, runs, base_digest):
    """The rows of an earlier sweep's results file that this sweep keeps, by run number: those
    made from the same base scene and the same inputs, except runs not completed. A missing or
    empty file keeps nothing; a last line cut short by a crash is left out. Raises TableError
    when the file belongs to another sweep."""
    try:
        with open(path, newline="", encoding="utf-8") as stream:
            text = stream.read()
    except FileNotFoundError:
        return {}
    except UnicodeDecodeError:
        raise TableError(f"{path}: not a results file of a sweep (not UTF-8 text)") from None
    text = text[:text.rfind("\n") + 1]
    reader = csv.reader(io.StringIO(text), strict=True)
    kept = {}
    try:
        header = next(reader, None)
        if header is None:
            return {}
        if header != columns:
            raise TableError(
                f"{path}: its columns are not those this sweep writes (a results file of "
                f"another sweep, or one that saved other files: --save-scenes, --save-pictures, "
                f"--save-videos)")
        for fields in reader:
            where = f"{path}: line {reader.line_num}"
            if not fields:
                continue
            if len(fields) != len(columns):
                raise TableError(f"{where}: {len(fields)} fields, the header has {len(columns)}")
            row = dict(zip(columns, fields))
            if row["base_sha256"] != base_digest:
                raise TableError(f"{where}: made from another base scene (its SHA-256 "
                                 f"{row['base_sha256'] or 'missing'}, this one's {base_digest})")
            number = int(row["run"]) if row["run"].isdigit() else -1
            if not 0 <= number < len(runs):
                raise TableError(f"{where}: run {row['run']} is not in the variations table "
                                 f"({len(runs)} runs)")
            if row["input_sha256"] != runs[number].digest:
                raise TableError(f"{where}: run {number} was made with other settings than "
                                 f"the variations table gives it")
            if number in kept:
                raise TableError(f"{where}: run {number} appears twice")
            kept[number] = row
    except csv.Error as error:
        raise TableError(f"{path}: line {reader.line_num}: {error}") from None
    return {number: row for number, row in kept.items() if row["status"] != NOT_COMPLETED}


# --- clusters -----------------------------------------------------------------------------------

def _cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


class LocalCluster:
    """A Dask scheduler in this process, on the loopback address only, and `workers` worker
    processes (default one per core), each one single-threaded Dask worker started with its own
    command line (python3 -m kelvarin._worker), so the caller's script never runs again in
    them. A worker process that dies is replaced. The scheduler gives a run whose worker was
    lost to another worker; `retries` is how many lost workers one run may take with it before
    it counts as not completed (Dask's allowed failures). Use as a context manager, or close().
    """

    START_SECONDS = 60

    def __init__(self, workers=None, retries=3):
        from distributed import LocalCluster as SchedulerOnly

        if workers is not None and workers < 1:
            raise ValueError(f"workers must be 1 or more (got {workers})")
        if retries < 0:
            raise ValueError(f"retries must be 0 or more (got {retries})")
        self.count = workers or _cores()
        self.processes = []
        self._started = 0
        # The scheduler's own web server (health and metrics) runs even without a dashboard.
        self._scheduler = SchedulerOnly(
            n_workers=0, processes=True, host="127.0.0.1", dashboard_address=None,
            silence_logs=logging.ERROR,
            scheduler_kwargs={"dashboard_address": "127.0.0.1:0", "allowed_failures": retries})
        self.address = self._scheduler.scheduler_address
        try:
            for _ in range(self.count):
                self._start_worker()
        except BaseException:
            self.close()
            raise

    def _start_worker(self):
        package_parent = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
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
        process.errors = errors
        self.processes.append(process)

    def wait_for_workers(self, client):
        """Waits until every worker process has joined the scheduler. Raises SchedulerError
        when one ended instead, or none joined in START_SECONDS."""
        deadline = time.monotonic() + self.START_SECONDS
        while len(client.scheduler_info()["workers"]) < self.count:
            for process in self.processes:
                if process.poll() is not None:
                    raise SchedulerError(f"a worker process ended as it started (exit "
                                         f"{process.returncode}): {_tail(process.errors)}")
            if time.monotonic() > deadline:
                raise SchedulerError(f"the local cluster's workers did not join within "
                                     f"{self.START_SECONDS} s")
            time.sleep(0.05)

    def replace_lost_workers(self):
        """Starts a new worker for each worker process that ended, at most as many in all as
        the cluster has workers, so a worker that cannot live is not started for ever. Returns
        the number of worker processes alive."""
        ended = [p for p in self.processes if p.poll() is not None]
        self.processes = [p for p in self.processes if p not in ended]
        for process in ended:
            process.errors.close()
            if self._started < 2 * self.count:
                self._start_worker()
        return len(self.processes)

    def close(self):
        for process in self.processes:
            with contextlib.suppress(OSError):
                process.stdin.close()  # the worker ends when its standard input closes
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            process.errors.close()
        self.processes = []
        self._scheduler.close()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


def local_cluster(workers=None, retries=3):
    """A LocalCluster (see there)."""
    return LocalCluster(workers, retries)


def _tail(stream, size=2000):
    stream.seek(0)
    text = stream.read().decode(errors="replace").strip()
    return text[-size:] or "no message"


def _scheduler_address(address, names):
    from distributed.comm.addressing import parse_address, parse_host_port

    try:
        scheme, location = parse_address(str(address))
        if scheme in ("tcp", "tls"):
            parse_host_port(location)
    except ValueError:
        raise SweepError(f"{names['scheduler']} '{address}' is not a scheduler address: give "
                         f"HOST:PORT or tcp://HOST:PORT, e.g. 127.0.0.1:8786") from None
    return str(address)


def _wait_for_any_worker(client, address, timeout):
    try:
        client.wait_for_workers(1, timeout=timeout)
    except (TimeoutError, OSError):
        raise SchedulerError(f"the Dask scheduler at {address} has no workers: none joined "
                             f"within {timeout:g} s") from None


@contextlib.contextmanager
def _connection(client, scheduler, workers, retries, timeout, names):
    """(client, local cluster or None) to run on, closed again afterwards if made here."""
    if client is not None:
        _wait_for_any_worker(client, client.scheduler.address, timeout)
        yield client, None
        return
    from distributed import Client

    if scheduler is not None:
        address = _scheduler_address(scheduler, names)
        try:
            connected = Client(address, timeout=timeout)
        except (OSError, TimeoutError):
            raise SchedulerError(f"no Dask scheduler answered at {address} within "
                                 f"{timeout:g} s") from None
        try:
            _wait_for_any_worker(connected, address, timeout)
            yield connected, None
        finally:
            connected.close()
        return
    with LocalCluster(workers, retries) as cluster, Client(cluster.address,
                                                           timeout=timeout) as connected:
        cluster.wait_for_workers(connected)
        yield connected, cluster


# --- progress -----------------------------------------------------------------------------------

class _Progress:
    def __init__(self, total, stream):
        self.total, self.done, self.failed, self.stream = total, 0, 0, stream
        self.live = stream is not None and stream.isatty()
        self.shown = -1

    def update(self, status):
        self.done += 1
        self.failed += 1 if status != OK else 0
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


# --- the sweep ----------------------------------------------------------------------------------

def _task_key(run, saved):
    """The task's name, from every bit of what the run depends on: a run is a pure function of
    it, and two runs that differ in a parameter's last bit never share a result."""
    digest = hashlib.sha256(f"{run.digest}|{sorted(saved.items())}".encode()).hexdigest()
    return f"kelvarin-run-{run.number}-{digest}"


def _check_files(base, variations, out, folders, count, names):
    """The one check of the sweep's files before anything is written: no two outputs are one
    file, no output is an input, each output can be made. `folders` maps save_scenes,
    save_pictures and save_videos to their folders; returns them as absolute paths, each made
    here if it did not exist (and removed again if the check fails)."""
    inputs = []
    if not isinstance(base, Scene):
        inputs.append(("the base scene", base))
    if isinstance(variations, (str, os.PathLike)):
        inputs.append(("the variations table", variations))
    outputs = [] if out is None else [(names["out"], out)]
    check_outputs(inputs, outputs)
    saved, made = {}, []
    try:
        for option, folder in folders.items():
            if folder is None:
                continue
            folder = os.path.abspath(folder)
            if not os.path.isdir(folder):
                os.makedirs(folder)
                made.append(folder)
            saved[option] = folder
            outputs += [(names[option], _saved_file(folder, n, SAVED[option][1]))
                        for n in range(count)]
        check_outputs(inputs, outputs)
    except BaseException:
        for folder in reversed(made):
            with contextlib.suppress(OSError):
                os.rmdir(folder)
        raise
    return saved


def sweep(base, variations, *, out=None, resume=False, scheduler=None, client=None,
          workers=None, save_scenes=None, save_pictures=None, save_videos=None, video_every=1,
          steps=None, cool=False, escape=None, max_drift=None, check_every=1, retries=3,
          timeout=10,
          progress=True, names=None):
    """Runs every variation of `base` (a Scene or a scene file) on Dask and returns one row per
    variation, in table order, as a DataFrame.

    variations: a list of dicts, a DataFrame or a CSV file path (see read_variations).
    out: the results file; each run's row is on disk in it (flushed and synced) as soon as the
    run ends, and at the end the file holds the rows in run order. resume: keep the rows of an
    existing `out` made from the same base scene and the same rows, and run only the others
    (runs not completed are run again). scheduler: address of a running Dask scheduler; client:
    a distributed.Client to use; otherwise a LocalCluster of `workers` processes (default one
    per core) is started and stopped again. timeout: seconds to wait for a scheduler to answer
    and for its first worker. save_scenes: folder for each run's final scene (run-NNNN.kvrn; on
    a remote cluster, on the worker's machine); save_pictures: folder for a picture of each
    run's final state (run-NNNN.png, as Scene.render draws it); save_videos: folder for a movie
    of each run (run-NNNN.mp4, a frame every video_every steps). steps, cool, escape, max_drift, check_every: for
    variations without them; escape and max_drift stop a run early as Scene.run does, checked
    every check_every steps (the row's stopped and steps_done say so).
    retries: on the local cluster, how many lost workers one run may take with it and still be
    run again on another (with a scheduler of your own, its distributed.scheduler.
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
    scene = base if isinstance(base, Scene) else Scene.load(base)
    record = scene.record_bytes()
    base_digest = hashlib.sha256(record).hexdigest()
    stops = {"escape": escape, "max_drift": max_drift, "check_every": check_every}
    runs = _plan(scene, read_variations(variations), steps, cool, stops, base_digest, names)
    if not (isinstance(video_every, int) and video_every >= 1):
        raise SweepError(f"{names['video_every']} must be a whole number, 1 or more "
                         f"(got {video_every!r})")
    saved = _check_files(base, variations, out, {"save_scenes": save_scenes,
                                                 "save_pictures": save_pictures,
                                                 "save_videos": save_videos}, len(runs), names)
    columns = _columns(saved)
    rows = read_results(out, columns, runs, base_digest) if resume else {}
    todo = [run for run in runs if run.number not in rows]

    # The results file is made only once there is a cluster to run on: a sweep that cannot
    # start leaves an earlier file as it was.
    connection = (_connection(client, scheduler, workers, retries, timeout, names) if todo
                  else contextlib.nullcontext((None, None)))
    results = None
    try:
        with connection as (connected, cluster):
            if out is not None:
                results = ResultsFile(out, columns, [rows[n] for n in sorted(rows)])
            if todo:
                _run_all(connected, cluster, record, todo, saved, video_every, columns,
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
    return _frame(ordered, columns)


def _run_all(client, cluster, record, todo, saved, video_every, columns, base_digest, rows,
             results, progress):
    """Runs the runs on the client's cluster; each row goes into `rows` (by run number) and the
    results file as its run ends."""
    from distributed import as_completed

    futures = {}
    for run in todo:
        future = client.submit(run_one, record, run.number, run.scalars, run.steps, run.cool,
                               saved.get("save_scenes"), key=_task_key(run, saved), pure=False,
                               picture_dir=saved.get("save_pictures"),
                               video_dir=saved.get("save_videos"), video_every=video_every,
                               **run.stops)
        futures[future] = run
    stream = sys.stderr if progress is True else (progress or None)
    shown = _Progress(len(futures), stream)
    finished = as_completed(futures)
    try:
        while not finished.is_empty():
            done = finished.next_batch(block=False)
            if not done:
                if cluster is not None and cluster.replace_lost_workers() == 0:
                    for future, run in futures.items():
                        if run.number not in rows:
                            _take(rows, results, shown, columns, base_digest, run,
                                  _not_completed_row(run, "every worker process ended"))
                    return
                time.sleep(0.02)
                continue
            for future in done:
                run = futures[future]
                try:
                    row = future.result()
                except Exception as error:  # a run that could not finish anywhere is a row
                    row = _not_completed_row(run, f"{type(error).__name__}: {error}")
                _take(rows, results, shown, columns, base_digest, run, row)
    except BaseException:
        client.cancel(list(futures))
        raise


def _take(rows, results, shown, columns, base_digest, run, row):
    text = _row_text(row, run, columns, base_digest)
    rows[run.number] = text
    if results is not None:
        results.append(text)
    shown.update(text["status"])


class _CallableModule(type(sys)):
    """kelvarin.sweep(...) runs a sweep; kelvarin.sweep.sweep is the same function."""

    def __call__(self, *arguments, **options):
        return sweep(*arguments, **options)


sys.modules[__name__].__class__ = _CallableModule
# inspect.signature(kelvarin.sweep) and help() show the function's own arguments.
sys.modules[__name__].__signature__ = inspect.signature(sweep)


# --- the command --------------------------------------------------------------------------------

EXIT_OK, EXIT_RUNS_FAILED, EXIT_USAGE, EXIT_INTERRUPTED = 0, 1, 2, 130

EPILOG = """\
Exit status: 0 when every run completed without error; 1 when some run failed (a floating-point
error, its diagnostics or its scene file) or was not completed: the rows are written either
way and the counts go to standard error; 2 for wrong options, a table or file that cannot be
used, or no scheduler to run on (nothing has run then); 130 when interrupted with Ctrl-C: the
finished rows stay in the results file, and the same command with --resume does the rest.

Each run's row reaches the results file as the run ends. A results file reads again as a
variations table. A worker lost in the middle of a run (its process killed, its machine gone)
has the run given to another worker by the scheduler; --retries bounds how often."""


def _arguments(argv):
    parser = argparse.ArgumentParser(
        prog="kelvarin-sweep", epilog=EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Runs every variation of a Kelvarin scene on a Dask cluster and writes one "
                    "row per run: its parameters, where it failed, its final diagnostics and the "
                    "SHA-256 of its final state.")
    parser.add_argument("base", metavar="BASE.kvrn", help="the scene every run starts from")
    parser.add_argument("variations", metavar="VARIATIONS.csv",
                        help="one run per line; columns any of " + ", ".join(VARIATION_COLUMNS))
    parser.add_argument("--out", required=True, metavar="RESULTS.csv", help="the results table")
    parser.add_argument("--resume", action="store_true",
                        help="keep the rows of an existing RESULTS.csv made from the same base "
                             "scene and rows, and run only the missing or not completed ones")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running Dask scheduler, HOST:PORT (default: a local cluster)")
    parser.add_argument("--timeout", type=float, default=10, metavar="SECONDS",
                        help="how long to wait for the scheduler to answer and for its first "
                             "worker (default 10)")
    parser.add_argument("--save-scenes", metavar="DIR", help="write each run's final scene here")
    parser.add_argument("--save-pictures", metavar="DIR",
                        help="write a picture of each run's final state here (run-NNNN.png)")
    parser.add_argument("--save-videos", metavar="DIR",
                        help="write a movie of each run here (run-NNNN.mp4)")
    parser.add_argument("--video-every", type=int, default=1, metavar="K",
                        help="a movie frame every K steps (default 1)")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="worker processes of the local cluster (default: one per core)")
    parser.add_argument("--steps", type=int, metavar="N", help="steps of runs without a steps column")
    parser.add_argument("--cool", action="store_true", help="cool runs without a cool column")
    parser.add_argument("--escape", metavar="R",
                        help="stop a run when a taon is farther than R from the taons' mean "
                             "position (runs without an escape column)")
    parser.add_argument("--max-drift", metavar="TOL",
                        help="stop a run when its total energy has changed by more than TOL "
                             "times its start (runs without a max_drift column)")
    parser.add_argument("--check-every", metavar="K", default="1",
                        help="look for those stops every K steps (default 1)")
    parser.add_argument("--retries", type=int, metavar="K",
                        help="on the local cluster, how many lost workers one run may take with "
                             "it and still be run again on another (default 3); a scheduler of "
                             "your own decides by its allowed-failures setting")
    parser.add_argument("--quiet", action="store_true", help="no progress line")
    arguments = parser.parse_args(argv)
    if arguments.workers is not None and arguments.workers < 1:
        parser.error(f"--workers must be 1 or more (got {arguments.workers})")
    if arguments.scheduler is not None and arguments.workers is not None:
        parser.error("--workers sizes the local cluster; with --scheduler the cluster's own "
                     "workers run")
    if arguments.scheduler is not None and arguments.retries is not None:
        parser.error("--retries sets the local cluster's scheduler; a scheduler of your own "
                     "decides by its distributed.scheduler.allowed-failures setting")
    if arguments.steps is not None and arguments.steps < 0:
        parser.error(f"--steps must be 0 or more (got {arguments.steps})")
    if arguments.retries is None:
        arguments.retries = 3
    if arguments.retries < 0:
        parser.error(f"--retries must be 0 or more (got {arguments.retries})")
    if not arguments.timeout > 0:
        parser.error(f"--timeout must be more than 0 seconds (got {arguments.timeout:g})")
    return arguments


def main(argv=None):
    """The kelvarin-sweep command; returns its exit status (see EPILOG)."""
    arguments = _arguments(argv)
    started = time.monotonic()
    out = arguments.out
    try:
        results = sweep(arguments.base, arguments.variations, out=out, resume=arguments.resume,
                        scheduler=arguments.scheduler, workers=arguments.workers,
                        save_scenes=arguments.save_scenes,
                        save_pictures=arguments.save_pictures,
                        save_videos=arguments.save_videos, video_every=arguments.video_every,
                        steps=arguments.steps,
                        cool=arguments.cool, escape=arguments.escape,
                        max_drift=arguments.max_drift, check_every=arguments.check_every,
                        retries=arguments.retries,
                        timeout=arguments.timeout,
                        progress=None if arguments.quiet else sys.stderr, names=COMMAND_NAMES)
    except SweepInterrupted as interrupted:
        _say(f"interrupted: {interrupted.finished} of {interrupted.total} runs finished, their "
             f"rows are in {out}; the same command with --resume runs the rest")
        return EXIT_INTERRUPTED
    except TableError as error:
        where = "" if str(error).startswith(str(out)) else f"{arguments.variations}: "
        return _fail(f"{where}{error}")
    except (SweepError, ValueError) as error:
        return _fail(str(error))
    except OSError as error:
        verb = "read" if error.filename in (arguments.base, arguments.variations) else "write"
        return _fail(f"cannot {verb} {error.filename}: {_message(error)}")
    failed = int((results["status"] == FAILED).sum())
    lost = int((results["status"] == NOT_COMPLETED).sum())
    summary = (f"runs {len(results)}, failed {failed}, not completed {lost}, elapsed "
               f"{time.monotonic() - started:.1f} s, results in {out}")
    print(summary)
    if failed or lost:
        _say(summary)
        return EXIT_RUNS_FAILED
    return EXIT_OK


def _message(error):
    """The program's words for an error, as kelvarin-cli says them."""
    if error.errno:
        return _core.file_error_message(error.errno)
    return error.strerror or str(error)


def _say(message):
    print(f"kelvarin-sweep: {message}", file=sys.stderr)


def _fail(message):
    _say(message)
    return EXIT_USAGE


if __name__ == "__main__":
    sys.exit(main())
