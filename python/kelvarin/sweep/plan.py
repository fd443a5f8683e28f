"""The plan: every run's inputs read from the variations before any run starts, and the digest
of each run's inputs by which a resumed sweep knows the rows it can keep."""

from __future__ import annotations

import hashlib
from typing import Any, Callable, Dict, List, Mapping, Optional

import numpy as np

from .. import Scene, extended
from .columns import SCALAR_COLUMNS, STOP_COLUMNS
from .errors import TableError
from .table import Variation

_TRUE = {"1", "true", "yes", "on"}
_FALSE = {"0", "false", "no", "off"}
# A table may name the values the window has no text for.
_SPECIAL = {"NAN": "nan", "INF": "inf", "+INF": "inf", "-INF": "-inf"}


def read_number(value: Any) -> np.longdouble:
    """A table's number by the package's one rule (kelvarin.extended), and the texts NAN, INF
    and -INF as those values."""
    if isinstance(value, str) and value.strip().upper() in _SPECIAL:
        return np.longdouble(_SPECIAL[value.strip().upper()])
    return extended(value)


def _whole(value: Any) -> int:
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


def _cool(value: Any) -> bool:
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


def _distance(value: Any) -> np.longdouble:
    number = read_number(value)
    if not number > 0:
        raise ValueError(f"must be a distance above 0 (got {value!r})")
    return number


def _tolerance(value: Any) -> np.longdouble:
    number = read_number(value)
    if not number >= 0:
        raise ValueError(f"must be 0 or more (got {value!r})")
    return number


def _period(value: Any) -> int:
    period = _whole(value)
    if period < 1:
        raise ValueError(f"must be a whole number, 1 or more (got {value!r})")
    return period


READERS: Dict[str, Callable[[Any], Any]] = {
    **dict.fromkeys(SCALAR_COLUMNS, read_number), "steps": _whole, "cool": _cool,
    "escape": _distance, "max_drift": _tolerance, "check_every": _period}


def bits(value: Any) -> bytes:
    """The ten bytes of an extended value."""
    return np.asarray(value, dtype=np.longdouble).tobytes()[:10]


class Run:
    """One run's inputs: every parameter's value, its steps, cooling and stop conditions, and
    their digest."""

    def __init__(self, number: int, scalars: Dict[str, np.longdouble], steps: int, cool: bool,
                 stops: Dict[str, Any], base_digest: str) -> None:
        self.number, self.scalars, self.steps, self.cool = number, scalars, steps, cool
        self.stops = stops  # escape, max_drift (None when not set), check_every
        digest = hashlib.sha256(f"kelvarin-sweep-run|{base_digest}|".encode())
        for name in SCALAR_COLUMNS:
            digest.update(bits(scalars[name]))
        digest.update(f"|{steps}|{int(cool)}".encode())
        for name in STOP_COLUMNS:
            value = stops[name]
            digest.update(b"|" + (b"-" if value is None else
                                  str(value).encode() if name == "check_every" else
                                  bits(value)))
        self.digest = digest.hexdigest()


def plan(scene: Scene, table: List[Variation], steps: Optional[int], cool: bool,
         stops: Mapping[str, Any], base_digest: str, names: Mapping[str, str],
         file: Optional[str] = None) -> List[Run]:
    """Every run's inputs, each value read before any run starts. Raises TableError naming the
    row and the column of a value that does not read (its file the table's `file`), or the
    option of a sweep-wide value (steps, cool, the stops)."""
    base = {name: scene.parameter(name) for name in SCALAR_COLUMNS}
    defaults: Dict[str, Any] = {}
    for name, value in {"steps": steps, "cool": cool, **stops}.items():
        try:
            defaults[name] = None if value is None else READERS[name](value)
        except (ValueError, TypeError) as error:
            raise TableError(f"{names[name]}: {error}") from None
    runs = []
    for number, (where, variation) in enumerate(table):
        values: Dict[str, Any] = {}
        for name, value in variation.items():
            try:
                values[name] = READERS[name](value)
            except (ValueError, TypeError) as error:
                message = str(error)
                if message.startswith("value: "):
                    message = message[len("value: "):]
                raise TableError(f"{where}: {name}: {message}", file) from None
        run_steps = values.get("steps", defaults["steps"])
        if run_steps is None:
            raise TableError(f"{where}: no steps: give a steps column or {names['steps']}",
                             file)
        scalars = {name: values.get(name, base[name]) for name in SCALAR_COLUMNS}
        run_stops = {name: values.get(name, defaults[name]) for name in STOP_COLUMNS}
        run_cool = values.get("cool", bool(defaults["cool"]))
        runs.append(Run(number, scalars, run_steps, run_cool, run_stops, base_digest))
    return runs
