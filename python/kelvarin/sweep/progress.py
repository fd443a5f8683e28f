"""The progress line: runs done of all, by status as the summary counts them, the time elapsed
and an estimate of the time left. On a terminal one line updated in place; in a notebook one
output updated in place; elsewhere (a file, a pipe) a plain line each tenth of the runs."""

from __future__ import annotations

import sys
import time
from typing import IO, Any, Callable, Dict, Optional, Union

from .columns import FAILED, NOT_COMPLETED, NOT_FINITE, STATUSES


def duration(seconds: float) -> str:
    """Seconds as a person reads them: 7 s, 3 min 20 s, 2 h 5 min."""
    whole = int(round(seconds))
    if whole < 60:
        return f"{seconds:.1f} s" if seconds < 10 else f"{whole} s"
    if whole < 3600:
        return f"{whole // 60} min {whole % 60} s"
    return f"{whole // 3600} h {whole % 3600 // 60} min"


def counts_text(counts: Dict[str, int]) -> str:
    """The counts of the runs not ok, in the words of the summary."""
    return (f"failed {counts[FAILED]}, not finite {counts[NOT_FINITE]}, "
            f"not completed {counts[NOT_COMPLETED]}")


def _notebook_display() -> Any:
    """A display handle when this runs in a Jupyter kernel, else None."""
    shell = sys.modules.get("IPython")
    if shell is None:
        return None
    try:
        from IPython import get_ipython
        from IPython.display import display

        if get_ipython() is None or "IPKernelApp" not in get_ipython().config:
            return None
        return display("", display_id=True)
    except Exception:  # no notebook to show it in: plain lines instead
        return None


class Progress:
    """Shows the sweep's progress; update() with each run's status as it ends."""

    def __init__(self, total: int, stream: Union[IO[str], None, bool],
                 clock: Callable[[], float] = time.monotonic) -> None:
        self.total, self.done = total, 0
        self.counts = dict.fromkeys(STATUSES, 0)
        self._clock = clock
        self._started = clock()
        self._shown = -1
        self._display = _notebook_display() if stream is True else None
        self.stream: Optional[IO[str]] = (None if stream is None or stream is False else
                                          sys.stderr if stream is True else stream)
        if self._display is not None:
            self.stream = None
        self.live = self.stream is not None and self.stream.isatty()

    def text(self) -> str:
        elapsed = self._clock() - self._started
        text = (f"kelvarin-sweep: runs {self.done} of {self.total}, {counts_text(self.counts)}, "
                f"elapsed {duration(elapsed)}")
        if 0 < self.done < self.total:
            text += f", about {duration(elapsed / self.done * (self.total - self.done))} left"
        return text

    def update(self, status: str, show: bool = True) -> None:
        """Counts a run that ended; show=False counts it without showing (show() later)."""
        self.done += 1
        self.counts[status] += 1
        if show:
            self.show()

    def show(self) -> None:
        if self._display is not None:
            self._display.update(self.text())
            return
        if self.stream is None:
            return
        tenth = self.done * 10 // max(self.total, 1)
        if not self.live and tenth == self._shown and self.done < self.total:
            return
        self._shown = tenth
        # On a terminal the line is rewritten and the rest of the old one cleared.
        self.stream.write(f"\r{self.text()}\x1b[K" if self.live else self.text() + "\n")
        if self.live and self.done == self.total:
            self.stream.write("\n")
        self.stream.flush()
