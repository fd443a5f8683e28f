"""Exceptions of the kelvarin module (kept apart so the compiled core can raise them)."""

from typing import Optional


class StepError(FloatingPointError):
    """A floating-point error in a step: `step` is the step of the call that failed (1 is the
    first), `message` the program's own words. The scene is left as it was before that step."""

    def __init__(self, step: int, message: str) -> None:
        super().__init__(step, message)
        self.step = step
        self.message = message

    def __str__(self) -> str:
        return f"step {self.step}: {self.message}"


class NotASceneFile(OSError, ValueError):
    """A file too short to hold a scene (a scene file has a whole scene record): `filename`
    names it, `size` gives its bytes."""

    def __init__(self, path: str, size: int, record_size: int) -> None:
        super().__init__(f"{path}: not a scene file: {size} bytes, a scene has {record_size}")
        self.strerror = f"not a scene file: {size} bytes, a scene has {record_size}"
        self.filename = path
        self.size = size

    def __str__(self) -> str:
        return str(self.args[0])


class StaleArrayError(ValueError):
    """A write through one of a scene's arrays (positions, velocities, params, present) fetched
    before the scene last changed: it would put back the values the array holds from then.
    Fetch the array again and write that. `name` names the array."""

    def __init__(self, name: Optional[str]) -> None:
        super().__init__(
            f"this {name} array was fetched before the scene changed (a step, a parameter, or a "
            f"write through another array): writing it would put back the values it holds from "
            f"then. Fetch it again (scene.{name}) and write that")
        self.name = name


class HistoryError(ValueError):
    """A history file that cannot be used: not a history, damaged (a checksum), of another
    version, a step it does not hold (the message says which it holds), or a replay that differs
    from a keyframe (another build, a changed law). The message names the file."""

    def __init__(self, message: str) -> None:
        super().__init__(message)
