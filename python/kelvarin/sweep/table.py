"""The variations table: a list of dicts, a pandas DataFrame or a CSV file, read into one dict
of column to value per run."""

from __future__ import annotations

import csv
import io
import os
from typing import Any, Dict, Iterable, List, Mapping, Optional, Sequence, Tuple, Union

import pandas as pd

from .. import PARAMETER_NAMES
from .columns import RESULT_COLUMNS, VARIATION_COLUMNS
from .errors import TableError, reading

PathLike = Union[str, "os.PathLike[str]"]
Table = Union[PathLike, "pd.DataFrame", Iterable[Mapping[str, Any]]]
# (where, values): where names the row in messages ("line 3 (run 1)" or "run 1").
Variation = Tuple[str, Dict[str, Any]]


def _column(name: object) -> str:
    text = str(name).strip()
    upper = text.upper()
    if upper == "DT":
        return "dt"
    if upper in PARAMETER_NAMES:
        return upper
    if text.lower() in VARIATION_COLUMNS + RESULT_COLUMNS:
        return text.lower()
    raise TableError(f"unknown column '{name}': the columns are {', '.join(VARIATION_COLUMNS)}")


def _header(names: Iterable[object]) -> List[str]:
    columns: List[str] = []
    for name in names:
        column = _column(name)
        if column in columns:
            raise TableError(f"the column {column} appears twice")
        columns.append(column)
    return columns


def _is_empty(value: object) -> bool:
    if value is None:
        return True
    if isinstance(value, str):
        return value.strip() == ""
    try:
        return bool(pd.isna(value))
    except (TypeError, ValueError):
        return False


def _blank(fields: Sequence[str]) -> bool:
    return not fields or (len(fields) == 1 and fields[0].strip() == "")


def _csv_rows(path: PathLike) -> Tuple[List[str], List[Tuple[int, List[str]]]]:
    """(line, fields) of each record of a CSV file after its header, and the header; blank lines
    are skipped, quoted fields may hold commas and line breaks."""
    with open(path, newline="", encoding="utf-8-sig") as stream:
        try:
            text = stream.read()
        except UnicodeDecodeError as error:
            raise TableError(f"not UTF-8 text (byte {error.start + 1})") from None
    reader = csv.reader(io.StringIO(text), strict=True)
    header: Optional[List[str]] = None
    rows: List[Tuple[int, List[str]]] = []
    line = 1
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


def table_file(table: Table) -> Optional[str]:
    """The file a table is read from; None for a table given as Python values."""
    return os.fspath(table) if isinstance(table, (str, os.PathLike)) else None


def read_variations(table: Table) -> List[Variation]:
    """The variations as a list of (where, dict): from a list of dicts, a pandas DataFrame or
    the path of a CSV file (read as text, so each number is taken as written). `where` names
    the row in messages ("line 3 (run 1)" or "run 1"). Keys are the canonical column names;
    empty cells are left out, so the base scene's value stays. Columns of a results file other
    than the variation columns are ignored. Raises TableError (its file the CSV file), also for
    a table without rows."""
    with reading(table_file(table)):
        return _read_variations(table)


def _read_variations(table: Table) -> List[Variation]:
    rows: List[Variation] = []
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
        for run, row in enumerate(table):
            if not isinstance(row, dict):
                raise TableError(f"run {run}: a variation is a dict of column to value, "
                                 f"not {type(row).__name__}")
            columns = _header(row.keys())
            rows.append((f"run {run}", dict(zip(columns, row.values()))))
    if not rows:
        raise TableError("no runs: the header names the columns and one run per line follows")
    return [(where, {name: value for name, value in row.items()
                     if name in VARIATION_COLUMNS and not _is_empty(value)})
            for where, row in rows]
