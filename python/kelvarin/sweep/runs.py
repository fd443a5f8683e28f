"""One run of a sweep, as a worker makes it: the row of its final state and the files it
keeps."""

from __future__ import annotations

import contextlib
import os
import tempfile
import warnings
from typing import IO, Any, Callable, Dict, Iterator, List, Mapping, Optional, Sequence, Tuple

import numpy as np

from .. import Scene, StepError
from .columns import FAILED, FIGURE_COLUMNS, NOT_FINITE, OK, SAVED, SCALAR_COLUMNS


def max_radius(scene: Scene, center: Sequence[Any]) -> np.longdouble:
    """Largest distance of a present taon from the given centre, in extended precision; NaN
    when no taon is present."""
    positions = scene.positions[scene.present]
    if len(positions) == 0:
        return np.longdouble("nan")
    offsets = positions - np.asarray(center, dtype=np.longdouble)
    return np.longdouble(np.sqrt((offsets * offsets).sum(axis=1)).max())


def saved_file(folder: str, run: int, extension: str) -> str:
    return os.path.join(folder, f"run-{run:04d}{extension}")


def umask() -> int:
    mask = os.umask(0)
    os.umask(mask)
    return mask


@contextlib.contextmanager
def whole_file(path: str, mode: int, *, text: bool = False, sync: bool = False,
               suffix: str = "") -> Iterator[IO[Any]]:
    """A stream to write `path` anew (text: UTF-8 with the lines as written), as a new file of
    the given mode renamed over the old one when the block ends: the file is complete or not
    there. sync: the file and its folder are synced before the block is left."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".kelvarin-sweep-", suffix=suffix)
    try:
        stream: IO[Any]
        if text:
            stream = os.fdopen(handle, "w", newline="", encoding="utf-8")
        else:
            stream = os.fdopen(handle, "wb")
        with stream:
            yield stream
            if sync:
                stream.flush()
                os.fsync(stream.fileno())
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(temporary)
        raise
    if sync:
        _sync_folder(folder)


def _sync_folder(folder: str) -> None:
    descriptor = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)


def _write_whole_bytes(path: str, data: bytes) -> None:
    with whole_file(path, 0o666 & ~umask()) as stream:
        stream.write(data)


def run_one(record: bytes, run: int, scalars: Mapping[str, Any], steps: int, cool: bool,
            save_dir: Optional[str] = None, threads: int = 1, escape: Any = None,
            max_drift: Any = None, check_every: int = 1, picture_dir: Optional[str] = None,
            video_dir: Optional[str] = None, video_every: int = 1,
            energy_dir: Optional[str] = None, trajectory_dir: Optional[str] = None,
            every: int = 1, picture_size: Optional[Tuple[int, int]] = None,
            view: Optional[Tuple[Any, Any, Any]] = None,
            history_dir: Optional[str] = None) -> Dict[str, Any]:
    """Runs one variation of the scene record and returns its row (a dict): `scalars` sets
    some or all of dt, A1 ... G3; escape, max_drift and check_every stop it early as
    Scene.run does. save_dir, picture_dir and video_dir keep its final scene, a picture of its
    final state and a movie of the run (a frame every video_every steps) as run-NNNN.kvrn,
    .png and .mp4, pictures and movies picture_size (width, height) pixels in `view` (turn,
    tilt, zoom; None for the window's start view); energy_dir and trajectory_dir its energy
    series and trajectory (a record every `every` steps) as run-NNNN.csv and run-NNNN.xyz (a
    trajectory whose taons change goes on in run-NNNN-2.xyz ...); history_dir its exact history
    (run-NNNN.kvrh: the varied scene as its base, then the run's steps), from which
    kelvarin.read_history or kelvarin-cli replay give any step of the run bit for bit."""
    from .. import EnergySeries, History, Trajectory, Video, _core

    width, height = picture_size or (_core.DEFAULT_WIDTH, _core.DEFAULT_HEIGHT)
    folders = {"save_scenes": save_dir, "save_pictures": picture_dir, "save_videos": video_dir,
               "save_energies": energy_dir, "save_trajectories": trajectory_dir,
               "save_histories": history_dir}

    def kept(option: str) -> str:
        """The path of the run's file kept by a save option."""
        folder = folders[option]
        assert folder is not None
        return saved_file(folder, run, SAVED[option][1])

    scene = Scene.from_record_bytes(record)
    for name, value in scalars.items():
        scene.set_parameter(name, value)
    row: Dict[str, Any] = {
        "run": run, **{name: scene.parameter(name) for name in SCALAR_COLUMNS},
        "steps": steps, "cool": cool, "escape": escape, "max_drift": max_drift,
        "check_every": check_every, "status": OK, "failed_step": None, "error": ""}
    video: Optional[Video] = None
    if video_dir is not None:
        path = kept("save_videos")
        video = Video(path, every=video_every, width=width, height=height, view=view)
        row["video_file"] = path
    energies = trajectory = None
    if energy_dir is not None:
        energies = EnergySeries(kept("save_energies"), every=every)
    if trajectory_dir is not None:
        trajectory = Trajectory(kept("save_trajectories"), every=every)
    history = History(kept("save_histories")) if history_dir is not None else None
    finite = True
    try:
        # A state that is no longer finite is the row's status, not a warning on the worker.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)
            done = scene.run(steps, cool=cool, threads=threads, escape=escape,
                             max_drift=max_drift, every=check_every, video=video,
                             energy_series=energies, trajectory=trajectory, history=history)
        row["steps_done"], row["stopped"] = done.steps, done.reason
        finite = done.finite
    except StepError as error:
        row["failed_step"] = error.step
        row["error"] = error.message
        row["steps_done"], row["stopped"] = error.step - 1, "error"
    except FloatingPointError as error:  # the drift's figures cannot be computed
        row["error"] = f"diagnostics: {error}"
        row["steps_done"], row["stopped"] = scene.step_count, "error"
    except OSError as error:  # a record could not be written (a movie is removed then)
        row["error"] = f"cannot write {error.filename}: {error.strerror}"
        row["steps_done"], row["stopped"] = scene.step_count, "error"
        if video is not None and error.filename == video.path:
            row["video_file"], folders["save_videos"] = "", None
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

    def closer(recorder: Any) -> Callable[[str], None]:
        def close(path: str) -> None:
            recorder.close()
        return close

    saves: Dict[str, Callable[[str], None]] = {
        "save_scenes": scene.save,
        "save_pictures":
            lambda path: _write_whole_bytes(path, scene._render_png(width, height, view)),
        "save_videos": closer(video), "save_energies": closer(energies),
        "save_trajectories": closer(trajectory), "save_histories": closer(history)}
    for option, save in saves.items():
        if folders[option] is None:
            continue
        column, path = SAVED[option][0], kept(option)
        try:
            save(path)
            row[column] = path
        except OSError as error:
            row[column] = ""
            row["error"] = row["error"] or f"cannot write {path}: {error.strerror}"
    if row["error"]:
        row["status"] = FAILED
    else:
        spoilt = _not_finite(scene, row, finite)
        if spoilt:
            row["status"] = NOT_FINITE
            row["error"] = f"the final state is not finite (NaN or infinite): {spoilt}"
    return row


def _not_finite(scene: Scene, row: Mapping[str, Any], finite: bool) -> str:
    """What of a run's final state is NaN or infinite, in words; empty when all is finite.
    With no taon present max_radius is NaN by definition and says nothing."""
    parts = []
    present = scene.present
    if not finite or not (np.isfinite(scene.positions[present]).all()
                          and np.isfinite(scene.velocities[present]).all()):
        parts.append("positions or velocities")
    parts += [name for name in (*FIGURE_COLUMNS, "max_radius")
              if name in row and not np.isfinite(row[name])
              and not (name == "max_radius" and not present.any())]
    return ", ".join(parts)


def run_batch(record: bytes, runs: Sequence[Mapping[str, Any]]) -> List[Dict[str, Any]]:
    """Runs several variations one after another (each a dict of run_one's arguments after the
    record) and returns their rows: one task of a sweep, so that short runs share its cost."""
    return [run_one(record, **run) for run in runs]
