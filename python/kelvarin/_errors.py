"""Exceptions of the kelvarin module (kept apart so the compiled core can raise them)."""


class StepError(FloatingPointError):
    """A floating-point error in a step: `step` is the step of the call that failed (1 is the
    first), `message` the program's own words. The scene is left as it was before that step."""

    def __init__(self, step: int, message: str) -> None:
        super().__init__(step, message)
        self.step = step
        self.message = message

    def __str__(self) -> str:
        return f"step {self.step}: {self.message}"
