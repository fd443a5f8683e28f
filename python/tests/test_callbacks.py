"""A run's callback stops it only by answering a true truth value; its errors reach the caller."""

import numpy as np
import pytest

import kelvarin

from conftest import EXAMPLES

CLUSTER = EXAMPLES / "stable-cluster.kvrn"


class RefusesTruth:
    def __bool__(self):
        raise RuntimeError("asked for its truth")


@pytest.mark.parametrize("answer, stops", [
    (True, True),
    (np.bool_(True), True),
    (False, False),
    (np.bool_(False), False),
    (None, False),
    (1, False),            # a count, as a file's write returns
    (17, False),
    (1.0, False),
    ("stop", False),
    ([1], False),
    (np.array([True, True]), False),   # numpy cannot say whether this is true
    (np.array(True), False),           # an array, not a truth value
    (RefusesTruth(), False),           # never asked
])
def test_only_a_true_truth_value_stops_a_run(answer, stops):
    scene = kelvarin.Scene.load(CLUSTER)
    calls = []

    def look(s):
        calls.append(s.step_count)
        return answer

    result = scene.run(12, every=4, callback=look, threads=1)
    if stops:
        assert tuple(result) == (4, "callback") and calls == [4]
    else:
        assert tuple(result) == (12, "completed") and calls == [4, 8, 12]
    assert scene.step_count == result.steps


class OwnError(Exception):
    pass


def test_a_callbacks_error_reaches_the_caller_as_itself():
    scene = kelvarin.Scene.load(CLUSTER)

    def fails(s):
        raise OwnError("from the callback")

    with pytest.raises(OwnError, match="from the callback"):
        scene.run(10, every=5, callback=fails, threads=1)
    assert scene.step_count == 5

    def stops_iteration(s):
        raise StopIteration

    with pytest.raises(StopIteration):
        scene.run(10, every=5, callback=stops_iteration, threads=1)
    assert scene.step_count == 10
