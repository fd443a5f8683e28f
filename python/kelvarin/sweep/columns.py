"""The columns of a variations table and of a results file, the runs' statuses, and the names
of the sweep's options in its messages."""

from typing import Dict, Tuple

from .. import PARAMETER_NAMES

SCALAR_COLUMNS: Tuple[str, ...] = ("dt",) + PARAMETER_NAMES
# A run stops early when a taon goes farther than `escape` from the taons' mean position, or the
# total energy drifts by more than `max_drift` of its start, checked every `check_every` steps.
STOP_COLUMNS: Tuple[str, ...] = ("escape", "max_drift", "check_every")
VARIATION_COLUMNS: Tuple[str, ...] = SCALAR_COLUMNS + ("steps", "cool") + STOP_COLUMNS
FIGURE_COLUMNS: Tuple[str, ...] = ("kinetic", "potential", "total", "momentum_x", "momentum_y",
                                   "momentum_z", "center_x", "center_y", "center_z")
# What a sweep may keep of each run besides its row: (file column, extension), by option.
SAVED: Dict[str, Tuple[str, str]] = {
    "save_scenes": ("scene_file", ".kvrn"), "save_pictures": ("picture_file", ".png"),
    "save_videos": ("video_file", ".mp4"), "save_energies": ("energy_file", ".csv"),
    "save_trajectories": ("trajectory_file", ".xyz"), "save_histories": ("history_file", ".kvrh")}
# Columns of a results file that a variations table may hold and that the runs ignore, so a
# results file serves as a table again; in the file the variation columns follow run.
RESULT_COLUMNS: Tuple[str, ...] = ("run", "status", "steps_done", "stopped", "failed_step",
                                   "error", "present") + FIGURE_COLUMNS + (
    "max_radius", "sha256") + tuple(column for column, _ in SAVED.values()) + (
    "base_sha256", "input_sha256")

OK, FAILED, NOT_FINITE, NOT_COMPLETED = "ok", "failed", "not finite", "not completed"
# Every status, in the order the counts name them.
STATUSES: Tuple[str, ...] = (OK, FAILED, NOT_FINITE, NOT_COMPLETED)

# How the sweep's options are named in its messages: as Python arguments (a switch as its true
# value) or as the command's.
_OPTIONS = ("out", "save_scenes", "save_pictures", "save_videos", "video_every", "steps",
            "cool", "resume", "scheduler", "escape", "max_drift", "check_every", "overwrite",
            "batch", "threads", "save_energies", "save_trajectories", "save_histories", "every",
            "picture_size", "view")
_SWITCHES = ("resume", "overwrite")
PYTHON_NAMES: Dict[str, str] = {
    name: f"{name}=True" if name in _SWITCHES else f"{name}=" for name in _OPTIONS}
COMMAND_NAMES: Dict[str, str] = {name: "--" + name.replace("_", "-") for name in _OPTIONS}
