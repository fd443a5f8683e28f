"""The progress line counts as the summary does, in place on a terminal, a line a tenth in a
file, with the time elapsed and an estimate of the time left."""

import io

import pytest

from kelvarin.sweep.progress import Progress, duration


class Terminal(io.StringIO):
    def isatty(self):
        return True


class Clock:
    def __init__(self):
        self.now = 100.0

    def __call__(self):
        return self.now


STATUSES = ["ok", "failed", "not completed", "not finite", "not completed"]


def test_every_status_is_counted_under_its_own_name():
    stream, clock = Terminal(), Clock()
    shown = Progress(5, stream, clock)
    for status in STATUSES:
        clock.now += 2
        shown.update(status)
    lines = stream.getvalue().split("\r")[1:]
    assert lines[2] == ("kelvarin-sweep: runs 3 of 5, failed 1, not finite 0, not completed 1, "
                        "elapsed 6.0 s, about 4.0 s left\x1b[K")
    assert lines[-1] == ("kelvarin-sweep: runs 5 of 5, failed 1, not finite 1, not completed 2, "
                         "elapsed 10 s\x1b[K\n")


def test_a_file_gets_a_plain_line_each_tenth_and_the_last():
    stream = io.StringIO()
    shown = Progress(25, stream, Clock())
    for _ in range(25):
        shown.update("ok")
    lines = stream.getvalue().splitlines()
    assert [line.split(",")[0] for line in lines] == [
        f"kelvarin-sweep: runs {n} of 25" for n in (1, 3, 5, 8, 10, 13, 15, 18, 20, 23, 25)]
    assert "\r" not in stream.getvalue()


def test_no_stream_shows_nothing_and_still_counts():
    shown = Progress(2, None, Clock())
    shown.update("failed")
    assert shown.counts["failed"] == 1 and shown.done == 1


@pytest.mark.parametrize("seconds, text", [
    (0.04, "0.0 s"), (9.94, "9.9 s"), (10, "10 s"), (59.4, "59 s"), (59.6, "1 min 0 s"),
    (200, "3 min 20 s"), (3599.4, "59 min 59 s"), (3600, "1 h 0 min"), (7500, "2 h 5 min")])
def test_durations_read_as_a_person_reads_them(seconds, text):
    assert duration(seconds) == text
