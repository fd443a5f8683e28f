"""What a sweep raises when it cannot start, or when Ctrl-C stops it."""

import contextlib
import os
from typing import Iterator, Optional, Union


class SweepError(Exception):
    """A sweep that cannot start; nothing has run and nothing is written."""


class TableError(SweepError, ValueError):
    """A variations table (or a results file to resume) that cannot be used. `file` is the file
    it was read from, None for a table given as Python values or a value of the sweep's own."""

    def __init__(self, message: str, file: Optional[str] = None) -> None:
        super().__init__(message)
        self.file = file


@contextlib.contextmanager
def reading(file: Union[str, "os.PathLike[str]", None]) -> Iterator[None]:
    """A TableError raised inside comes from `file` (None: from no file)."""
    try:
        yield
    except TableError as error:
        if error.file is None and file is not None:
            error.file = os.fspath(file)
        raise


class SchedulerError(SweepError, ConnectionError):
    """No scheduler to run on: none answered, it has no workers, or no worker process started;
    or, during a sweep, no fit worker was left (the runs made so far are in the results)."""


class SweepInterrupted(KeyboardInterrupt):
    """Ctrl-C during a sweep: `finished` of `total` runs are done (and in the results file)."""

    def __init__(self, finished: int, total: int) -> None:
        super().__init__(finished, total)
        self.finished, self.total = finished, total
