"""The one check of a sweep's files before anything is written."""

from __future__ import annotations

import contextlib
import os
from typing import Any, Dict, List, Mapping, Optional, Tuple

from .. import Scene, check_outputs
from .columns import SAVED
from .runs import saved_file


def check_files(base: Any, variations: Any, out: Optional[str],
                folders: Mapping[str, Optional[str]], count: int,
                names: Mapping[str, str]) -> Dict[str, str]:
    """No two outputs are one file, no output is an input, each output can be made. `folders`
    maps save_scenes, save_pictures and save_videos to their folders; returns them as absolute
    paths, each made here if it did not exist (and removed again if the check fails)."""
    inputs: List[Tuple[str, Any]] = []
    if not isinstance(base, Scene):
        inputs.append(("the base scene", base))
    if isinstance(variations, (str, os.PathLike)):
        inputs.append(("the variations table", variations))
    outputs: List[Tuple[str, Any]] = [] if out is None else [(names["out"], out)]
    check_outputs(inputs, outputs)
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
