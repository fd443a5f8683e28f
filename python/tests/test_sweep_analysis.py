"""Results for analysis: exact text beside numbers that sort and plot as numbers, the same from
the sweep and from its results file."""

import numpy as np
import pytest

import kelvarin
from kelvarin import sweep as sweeps
from conftest import EXAMPLES

BASE = EXAMPLES / "stable-cluster.kvrn"
C1 = ["0.9", "0.95", "1", "1.05", "1.1", "10", "9"]


@pytest.fixture(scope="module")
def swept(tmp_path_factory):
    out = tmp_path_factory.mktemp("analysis") / "r.csv"
    table = [{"C1": c, "steps": 1} for c in C1] + [{"C1": "NAN", "steps": 0, "escape": "2"}]
    with sweeps.LocalCluster(1) as cluster:
        results = kelvarin.sweep(BASE, table, out=out, scheduler=cluster.address, progress=None)
    return results, out


def test_parameter_values_sort_as_numbers_beside_their_exact_text(swept):
    results, _ = swept
    assert list(results["C1"]) == [*C1, "NAN"]
    assert results["C1_value"].dtype == np.longdouble
    ordered = results.dropna(subset=["C1_value"]).sort_values("C1_value")
    assert list(ordered["C1"]) == ["0.9", "0.95", "1", "1.05", "1.1", "9", "10"]
    for text, value in zip(results["C1"][:7], results["C1_value"][:7]):
        assert value.tobytes()[:10] == kelvarin.extended(text).tobytes()[:10]
    assert np.isnan(results["C1_value"][7])
    assert results["escape_value"][7] == kelvarin.extended("2")
    assert np.isnan(results["max_drift_value"]).all()  # not set: NaN, never 0
    assert list(results.columns[-len(sweeps.SCALAR_COLUMNS) - 2:]) == [
        f"{name}_value" for name in (*sweeps.SCALAR_COLUMNS, "escape", "max_drift")]


def test_a_results_file_reads_back_as_the_sweeps_frame(swept, tmp_path):
    results, out = swept
    again = kelvarin.read_results(out)
    assert again.equals(results)
    other = tmp_path / "other.csv"
    other.write_text("C1,steps\n1,5\n")
    with pytest.raises(sweeps.TableError, match="not a results file of a sweep"):
        kelvarin.read_results(other)
