"""What a sweep raises when it cannot start, or when Ctrl-C stops it."""


class SweepError(Exception):
    """A sweep that cannot start; nothing has run and nothing is written."""


class TableError(SweepError, ValueError):
    """A variations table (or a results file to resume) that cannot be used."""


class SchedulerError(SweepError, ConnectionError):
    """No scheduler to run on: none answered, it has no workers, or no worker process started;
    or, during a sweep, no fit worker was left (the runs made so far are in the results)."""


class SweepInterrupted(KeyboardInterrupt):
    """Ctrl-C during a sweep: `finished` of `total` runs are done (and in the results file)."""

    def __init__(self, finished: int, total: int) -> None:
        super().__init__(finished, total)
        self.finished, self.total = finished, total
