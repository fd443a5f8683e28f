"""The progress line: runs done and failed, in place on a terminal, a line a tenth otherwise."""

from __future__ import annotations

from typing import IO, Optional

from .columns import OK


class Progress:
    def __init__(self, total: int, stream: Optional[IO[str]]) -> None:
        self.total, self.done, self.failed, self.stream = total, 0, 0, stream
        self.live = stream is not None and stream.isatty()
        self.shown = -1

    def update(self, status: str) -> None:
        self.done += 1
        self.failed += 1 if status != OK else 0
        if self.stream is None:
            return
        tenth = self.done * 10 // max(self.total, 1)
        if not self.live and tenth == self.shown and self.done < self.total:
            return
        self.shown = tenth
        text = f"kelvarin-sweep: {self.done}/{self.total} runs done, {self.failed} failed"
        self.stream.write(("\r" + text) if self.live else text + "\n")
        if self.live and self.done == self.total:
            self.stream.write("\n")
        self.stream.flush()
