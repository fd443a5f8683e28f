"""The module's functions, with signatures: the compiled core does the work."""

from __future__ import annotations

import os
from typing import Any, Iterable, Tuple, Union

import numpy as np

from . import _core

PathLike = Union[str, "os.PathLike[str]"]
Number = Union[str, int, float, np.floating[Any]]


def extended(value: Number) -> np.longdouble:
    """The numpy.longdouble a typed number stands for, by the one rule every entry point of the
    module follows (set_parameter, dt, time, escape, max_drift, views, whole arrays given to
    positions, velocities and params, and their elements and slices): text is read as the
    window reads what is typed (correctly rounded, so 0.85 is the extended value nearest 0.85);
    a Python float or numpy.float64 as the decimal it prints as (repr), so 0.85 and "0.85" are
    one value, never the double 0.85; an int or numpy integer exactly (the nearest value beyond
    64 bits); numpy.longdouble keeps its bits; float16 and float32 their binary value exactly.
    A number beyond the largest (about 1.19e4932) is out of range (ValueError). NaN and
    infinities are given as Python floats (float('nan'), float('inf')) or numpy values,
    exactly; the texts NAN and INF are no numbers to the window and are refused. None, truth
    values, complex numbers and arrays raise TypeError, text that is no number ValueError."""
    return _core.extended(value)


def format_general(value: Number) -> str:
    """The number in the program's general format, as the window shows it: up to 15
    significant digits, fixed from 0.0001 to below 10^15, else with an exponent (1E-5)."""
    return _core.format_general(value)


def format_exact(value: Number) -> str:
    """The shortest text in the program's general format that reads back as exactly this
    value: the general format's 15 digits where they do, up to 21 where they do not; -0 reads
    -0. NaN and infinities read NAN, INF and -INF."""
    return _core.format_exact(value)


def group_of(slot: int) -> int:
    """The group (1, 2 or 3) of slot 1 to 100: 1-50, 51-80, 81-100. Raises ValueError for
    another slot."""
    return _core.group_of(slot)


def check_outputs(inputs: Iterable[Tuple[str, PathLike]],
                  outputs: Iterable[Union[Tuple[str, PathLike], Tuple[str, PathLike, bool]]]
                  ) -> None:
    """Checks the files a run is to write before any is written: inputs are (words, path) pairs
    naming the files read ("the base scene"), outputs (name, path) or (name, path,
    replaced_whole) naming the files written ("xyz="). Two outputs reaching one file (through
    ./, .., symbolic or hard links), or an output reaching an input, raise ValueError naming
    both; an output written whole (a new file renamed over the old one once the inputs are
    read) may replace an input. An output that cannot be written raises OSError with errno and
    filename. Nothing is left behind: a file made to try a name is removed again."""
    _core.check_outputs(list(inputs), list(outputs))
