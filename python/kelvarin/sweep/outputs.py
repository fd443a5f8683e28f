"""The one check of a sweep's files before anything is written."""

from __future__ import annotations

import contextlib
import os
from typing import Any, Dict, List, Mapping, Optional, Tuple

from .. import Scene, check_outputs
from .columns import SAVED
from .errors import SweepError
from .runs import saved_file


def rows_held(path: str) -> int:
    """How many lines after its first a file holds (0 when it does not exist): the rows a
    sweep would lose by writing over it."""
    try:
        with open(path, "rb") as stream:
            lines = stream.read().splitlines()
    except OSError:  # none, or one the check of the outputs names
        return 0
    return sum(1 for line in lines[1:] if line.strip())


def check_files(base: Any, variations: Any, out: Optional[str],
                folders: Mapping[str, Optional[str]], count: int,
                names: Mapping[str, str], keep_rows: bool = True) -> Dict[str, str]:
    """No two outputs are one file, no output is an input, each output can be made, and (with
    keep_rows) `out` holds no rows that writing it would lose. `folders`
    maps save_scenes, save_pictures and save_videos to their folders; returns them as absolute
    paths, each made here if it did not exist (and removed again if the check fails)."""
    inputs: List[Tuple[str, Any]] = []
    if not isinstance(base, Scene):
        inputs.append(("the base scene", base))
    if isinstance(variations, (str, os.PathLike)):
        inputs.append(("the variations table", variations))
    outputs: List[Tuple[str, Any]] = [] if out is None else [(names["out"], out)]
    check_outputs(inputs, outputs)
    held = rows_held(out) if out is not None and keep_rows else 0
    if held:
        raise SweepError(f"{out} already holds {held} row{'s' if held > 1 else ''}: "
                         f"{names['resume']} continues that sweep, {names['overwrite']} "
                         f"replaces the file")
    saved: Dict[str, str] = {}
    made: List[str] = []
    try:
        for option, folder in folders.items():
            if folder is None:
                continue
            folder = os.path.abspath(folder)
            if not os.path.isdir(folder):
                os.makedirs(folder)
                made.append(folder)
            saved[option] = folder
            outputs += [(names[option], saved_file(folder, n, SAVED[option][1]))
                        for n in range(count)]
        check_outputs(inputs, outputs)
    except BaseException:
        for folder in reversed(made):
            with contextlib.suppress(OSError):
                os.rmdir(folder)
        raise
    return saved
