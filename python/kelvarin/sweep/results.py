"""The results: each run's row as exact text, the results file that holds the rows as runs end,
the rows an earlier results file lets a resumed sweep keep, and the rows as a DataFrame."""

from __future__ import annotations

import csv
import io
import os
from typing import IO, Any, Dict, Iterable, List, Mapping, Optional, Sequence

import numpy as np
import pandas as pd

from .. import format_exact
from .columns import (FIGURE_COLUMNS, NOT_COMPLETED, RESULT_COLUMNS, SAVED, SCALAR_COLUMNS,
                      VARIATION_COLUMNS)
from .errors import TableError, reading
from .plan import Run, read_number
from .runs import umask, whole_file

Row = Dict[str, str]


def result_columns(saved: Mapping[str, str]) -> List[str]:
    """The results file's columns, with a file column for each kind of file kept."""
    left_out = {column for option, (column, _) in SAVED.items() if option not in saved}
    return [RESULT_COLUMNS[0], *VARIATION_COLUMNS,
            *(column for column in RESULT_COLUMNS[1:] if column not in left_out)]


def _text(value: Any) -> str:
    if value is None:
        return ""
    if isinstance(value, (bool, np.bool_)):
        return "true" if value else "false"
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    if isinstance(value, (float, np.floating)):
        return format_exact(np.longdouble(value))
    return str(value)


def row_text(row: Mapping[str, Any], run: Run, columns: Sequence[str],
             base_digest: str) -> Row:
    """A run's row as the text the results file holds, every number exactly."""
    values = {**row, "base_sha256": base_digest, "input_sha256": run.digest}
    return {column: _text(values.get(column)) for column in columns}


def not_completed_row(run: Run, message: str) -> Dict[str, Any]:
    return {"run": run.number, **run.scalars, "steps": run.steps, "cool": run.cool, **run.stops,
            "status": NOT_COMPLETED, "error": f"run not completed: {message}"}


def _number(text: str) -> np.longdouble:
    return np.longdouble("nan") if text == "" else read_number(text)


# The columns given as exact text that also have a number column (C1_value ...) for sorting,
# plotting and arithmetic.
VALUE_COLUMNS = (*SCALAR_COLUMNS, "escape", "max_drift")


def frame(rows: Sequence[Row], columns: Sequence[str]) -> "pd.DataFrame":
    """The results as a DataFrame: parameters as their exact text (the way they were set, and
    as a table takes them again), the figures as numpy.longdouble; after them, for each
    parameter and stop distance, its value as numpy.longdouble (C1_value: NaN where empty),
    to sort and plot by."""
    data: Dict[str, Any] = {}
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
    values = [f"{name}_value" for name in VALUE_COLUMNS if name in columns]
    for name in VALUE_COLUMNS:
        if name in columns:
            data[f"{name}_value"] = np.array([_number(row[name]) for row in rows],
                                             dtype=np.longdouble)
    return pd.DataFrame(data, columns=[*columns, *values])


def load_results(path: str) -> "pd.DataFrame":
    """A sweep's results file as the DataFrame the sweep returned: the exact text of each
    parameter, its value (C1_value ...) and the figures as numpy.longdouble. Raises TableError
    for a file that is not a sweep's results."""
    with reading(path):
        return _load_results(path)


def _load_results(path: str) -> "pd.DataFrame":
    with open(path, newline="", encoding="utf-8") as stream:
        records = [fields for fields in csv.reader(stream, strict=True) if fields]
    if not records or records[0][:1] != ["run"] or "input_sha256" not in records[0]:
        raise TableError(f"{path}: not a results file of a sweep (its first column is run, "
                         f"its last input_sha256)")
    header = records[0]
    for line, fields in enumerate(records[1:], start=2):
        if len(fields) != len(header):
            raise TableError(f"{path}: line {line}: {len(fields)} fields, the header has "
                             f"{len(header)}")
    return frame([dict(zip(header, fields)) for fields in records[1:]], header)


def _write_whole(path: str, columns: Sequence[str], rows: Iterable[Row]) -> None:
    """Writes the file as a new one renamed over the old, synced: it is complete or not there."""
    path = os.path.realpath(path)
    try:
        mode = os.stat(path).st_mode & 0o7777
    except FileNotFoundError:
        mode = 0o666 & ~umask()
    with whole_file(path, mode, text=True, sync=True, suffix=".csv") as stream:
        writer = csv.DictWriter(stream, columns, lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)


class ResultsFile:
    """The results file of a running sweep: each finished run's row is appended, flushed and
    synced as it comes in; at the end the file is rewritten with the rows in run order."""

    def __init__(self, path: str, columns: Sequence[str], rows: Iterable[Row]) -> None:
        self.path, self.columns = os.path.realpath(path), columns
        _write_whole(self.path, columns, rows)
        self._stream: Optional[IO[str]] = open(self.path, "a", newline="", encoding="utf-8")
        self._writer = csv.DictWriter(self._stream, columns, lineterminator="\n")

    def append(self, row: Row) -> None:
        assert self._stream is not None, "the results file is closed"
        self._writer.writerow(row)
        self._stream.flush()
        os.fsync(self._stream.fileno())

    def finish(self, rows: Iterable[Row]) -> None:
        self.close()
        _write_whole(self.path, self.columns, rows)

    def close(self) -> None:
        if self._stream is not None:
            self._stream.close()
            self._stream = None


def _is_digest(text: str) -> bool:
    return len(text) == 64 and all(c in "0123456789abcdef" for c in text)


def read_results(path: str, columns: Sequence[str], runs: Sequence[Run],
                 base_digest: str, names: Mapping[str, str]) -> Dict[int, Row]:
    """The rows of an earlier sweep's results file that this sweep keeps, by run number: those
    made from the same base scene and the same inputs, except runs not completed. A missing or
    empty file keeps nothing; a last row cut short by a crash (a line without its end, too few
    fields, or a digest cut short) is left out and runs again. Raises TableError when the file
    belongs to another sweep."""
    with reading(path):
        return _read_results(path, columns, runs, base_digest, names)


def _read_results(path: str, columns: Sequence[str], runs: Sequence[Run],
                  base_digest: str, names: Mapping[str, str]) -> Dict[int, Row]:
    try:
        with open(path, newline="", encoding="utf-8") as stream:
            text = stream.read()
    except FileNotFoundError:
        return {}
    except UnicodeDecodeError:
        raise TableError(f"{path}: not a results file of a sweep (not UTF-8 text)") from None
    text = text[:text.rfind("\n") + 1]
    reader = csv.reader(io.StringIO(text), strict=True)
    kept: Dict[int, Row] = {}
    try:
        header = next(reader, None)
        if header is None:
            return {}
        if header != list(columns):
            raise TableError(
                f"{path}: its columns are not those this sweep writes (a results file of "
                f"another sweep, or one that saved other files: "
                f"{', '.join(names[option] for option in SAVED)})")
        records = [(reader.line_num, fields) for fields in reader if fields]
        for index, (line, fields) in enumerate(records):
            where = f"{path}: line {line}"
            whole = (len(fields) == len(columns)
                     and _is_digest(dict(zip(columns, fields))["input_sha256"]))
            if not whole and index == len(records) - 1:
                break  # cut short by a crash as it was written: that run runs again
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
