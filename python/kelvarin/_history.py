"""The exact history of a scene: every change and step, replayable to any step bit for bit."""

from __future__ import annotations

import os
from typing import Iterator, List, Optional, Tuple, Union

from . import _core
from ._scene import Scene, _Recorder

PathLike = Union[str, "os.PathLike[str]"]


class History(_Recorder, _core.History):
    """The exact history of a scene recorded over several calls of Scene.step and Scene.run
    (``history=h``), as Trajectory records frames. The first call records the scene as the
    base, with its step_count and time; each later call first records what was changed in the
    scene since the call before (dt and parameters, positions, velocities and presence, by
    setters or arrays, bit for bit; a step_count or time set by hand, or another scene, starts a
    new base), then its steps, with a keyframe (the whole state) every `keyframe_every` steps
    (default 200). Each event reaches the file as it happens: a process that is killed leaves a
    history of what it recorded. kelvarin.read_history reads it back; kelvarin-cli replay and
    history replay and list it. close() (or the end of a with block) ends it."""

    def __init__(self, path: PathLike, keyframe_every: int = 200) -> None:
        super().__init__(path, keyframe_every=keyframe_every)

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"last step {self.last_step}"
        return (f"<kelvarin.History {self.path!r} keyframes every {self.keyframe_every}, "
                f"{state}>")


class HistoryFile(_core.HistoryFile):
    """A history read whole (kelvarin.read_history): `steps` is (first, last), the steps it
    holds; `events` lists each event as a dict with its step and kind ("base", "keyframe",
    "steps", "parameter", "taon", "zero_velocities") and its numbers; `build` names the program
    that wrote it. scene_at(step) replays the exact scene at a step (after the changes made at
    it), its step_count and time set; iterating gives the scene of every base and keyframe in
    order. A step the history does not hold, and a replay that differs from a keyframe, raise
    kelvarin.HistoryError (a ValueError) naming the file."""

    def __init__(self, path: PathLike) -> None:
        super().__init__(path)

    def scene_at(self, step: int, *, threads: Optional[int] = None) -> Scene:
        """The exact scene at the step, its step_count and time those of the history."""
        return Scene._of(super().scene_at(step, threads=threads))

    def keyframes(self) -> List[Scene]:
        """The scene of every base and keyframe, in order."""
        return [Scene._of(scene) for scene in self._keyframes()]

    def __iter__(self) -> Iterator[Scene]:
        return iter(self.keyframes())

    def __repr__(self) -> str:
        first, last = self.steps
        return f"<kelvarin.HistoryFile {self.path!r} steps {first} to {last}>"


def read_history(path: PathLike) -> HistoryFile:
    """Reads a history file (.kvrh). A file that is not a history, is damaged or of another
    version raises kelvarin.HistoryError (a ValueError), one that cannot be read OSError, each
    naming the file; a history cut off (a killed process) holds its whole part."""
    return HistoryFile(path)


__all__: Tuple[str, ...] = ("History", "HistoryFile", "read_history")
