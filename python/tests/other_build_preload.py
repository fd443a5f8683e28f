"""A dask-worker preload for the tests: the worker's kelvarin stands for another build of it,
one whose fixed steps give other bits (a test hook only, never part of the package)."""

import kelvarin.sweep.fitness as fitness


def _other_build():
    return "0" * 64


fitness.build_digest = _other_build
