"""One run of a sweep: a state left NaN or infinite is never "ok"."""

import warnings

import numpy as np
import pytest

import kelvarin
from kelvarin import sweep as sweeps
from conftest import EXAMPLES
from sweep_processes import cluster, run_command

BASE = EXAMPLES / "stable-cluster.kvrn"
RECORD = kelvarin.Scene.load(BASE).record_bytes()
NAN, INF = np.longdouble("nan"), np.longdouble("inf")


@pytest.mark.parametrize("scalars, steps, status, named", [
    ({"C1": NAN}, 3, "not finite", "positions or velocities, kinetic"),
    ({"C1": NAN}, 0, "not finite", "potential, total"),  # no step, and still a NaN figure
    ({"C1": INF}, 2, "failed", ""),  # a floating-point error stops it first
    ({"C1": kelvarin.extended("1e4931")}, 2, "failed", ""),  # the law's own overflow
    ({"C1": kelvarin.extended("1")}, 3, "ok", ""),
])
def test_a_run_left_not_finite_is_not_ok(scalars, steps, status, named):
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # nothing of it is a warning
        row = sweeps.run_one(RECORD, 0, scalars, steps, False)
    assert row["status"] == status
    if status == "not finite":
        assert row["error"].startswith("the final state is not finite (NaN or infinite): ")
        assert named in row["error"]
        assert row["stopped"] == "completed" and row["steps_done"] == steps
    elif status == "ok":
        assert row["error"] == ""


def test_a_scene_without_taons_is_finite():
    empty = kelvarin.Scene().record_bytes()
    row = sweeps.run_one(empty, 0, {}, 5, False)
    assert row["status"] == "ok" and np.isnan(row["max_radius"])


def test_a_nan_run_makes_exit_status_1_and_is_kept_on_resume(tmp_path):
    table = tmp_path / "v.csv"
    table.write_text("C1,steps\n1,20\nNAN,20\n")
    out = tmp_path / "r.csv"
    with cluster(1) as (address, _, _):
        result = run_command(BASE, table, "--out", out, "--scheduler", address)
        assert result.returncode == 1, result.stderr
        assert "runs 2, failed 0, not finite 1, not completed 0" in result.stderr
        assert "runs 2 of 2, failed 0, not finite 1, not completed 0" in result.stderr
        written = out.read_text()
        assert ',not finite,20,completed,,"the final state is not finite' in written
        # Not finite is the run's own outcome: a resumed sweep keeps it and runs nothing.
        resumed = run_command(BASE, table, "--out", out, "--resume", "--scheduler", address)
        assert resumed.returncode == 1
        assert out.read_text() == written
