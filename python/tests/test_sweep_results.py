"""The results file: never replaced by mistake, its mode kept, and a resumed sweep that keeps
exactly the rows it may and runs the rest again."""

import csv
import io
import os

import pytest

import kelvarin
from kelvarin import sweep as sweeps
from conftest import EXAMPLES
from sweep_processes import cluster, data_rows, run_command

BASE = EXAMPLES / "stable-cluster.kvrn"
TABLE = "C1,steps\n" + "".join(f"{0.9 + 0.05 * n:.2f},60\n" for n in range(4))


@pytest.fixture(scope="module")
def scheduler():
    with cluster(2) as (address, _, _):
        yield address


@pytest.fixture
def table(tmp_path):
    path = tmp_path / "v.csv"
    path.write_text(TABLE)
    return path


def test_a_results_file_with_rows_is_kept_unless_resumed_or_overwritten(scheduler, tmp_path,
                                                                        table):
    out = tmp_path / "r.csv"
    assert run_command(BASE, table, "--out", out, "--scheduler", scheduler).returncode == 0
    finished = out.read_bytes()

    again = run_command(BASE, table, "--out", out, "--scheduler", scheduler)
    assert again.returncode == 2
    assert again.stderr == (f"kelvarin-sweep: {out} already holds 4 rows: --resume continues "
                            f"that sweep, --overwrite replaces the file\n")
    assert out.read_bytes() == finished

    both = run_command(BASE, table, "--out", out, "--resume", "--overwrite")
    assert both.returncode == 2 and "give one of them" in both.stderr

    resumed = run_command(BASE, table, "--out", out, "--resume", "--scheduler", scheduler)
    assert resumed.returncode == 0, resumed.stderr
    assert out.read_bytes() == finished

    # --overwrite runs every row again, into the same bytes.
    out.write_text(out.read_text().replace(",ok,", ",failed,"))
    replaced = run_command(BASE, table, "--out", out, "--overwrite", "--scheduler", scheduler)
    assert replaced.returncode == 0, replaced.stderr
    assert out.read_bytes() == finished


@pytest.mark.parametrize("earlier, kept", [
    ("", False), ("run,C1\n", False), ("run,C1\n\n  \n", False), ("run,C1\n0,1\n", True),
    ("notes about something\nthat matter\n", True)])
def test_only_a_file_that_holds_rows_is_kept(tmp_path, table, earlier, kept):
    out = tmp_path / "r.csv"
    out.write_text(earlier)
    if kept:
        with pytest.raises(sweeps.SweepError, match="already holds 1 row: resume=True"):
            kelvarin.sweep(BASE, table, out=out, progress=False, client=object())
        assert out.read_text() == earlier
    else:
        # The check passes and the sweep goes on to its cluster (none here: nothing answers).
        with pytest.raises(sweeps.SchedulerError):
            kelvarin.sweep(BASE, table, out=out, progress=False, scheduler="127.0.0.1:1",
                           timeout=0.5)


def test_a_header_only_table_is_refused_and_the_results_stay(tmp_path):
    table = tmp_path / "v.csv"
    table.write_text("C1,steps\n")
    out = tmp_path / "r.csv"
    out.write_text("run\n0\n")
    result = run_command(BASE, table, "--out", out, "--overwrite")
    assert result.returncode == 2
    assert result.stderr == (f"kelvarin-sweep: {table}: no runs: the header names the columns "
                             f"and one run per line follows\n")
    assert out.read_text() == "run\n0\n"


def test_a_results_file_of_another_sweep_is_named_once(table, tmp_path):
    out = tmp_path / "r.csv"
    out.write_text("run,input_sha256\n0,x\n")
    result = run_command(BASE, table, "--out", out, "--resume")
    assert result.returncode == 2
    assert result.stderr.startswith(f"kelvarin-sweep: {out}: its columns are not those this "
                                    f"sweep writes"), result.stderr
    assert result.stderr.count(str(out)) == 1


@pytest.mark.parametrize("mode", [0o600, 0o640, 0o664])
def test_the_results_file_keeps_its_mode(scheduler, tmp_path, table, mode):
    out = tmp_path / "r.csv"
    out.write_text("")
    os.chmod(out, mode)
    assert run_command(BASE, table, "--out", out, "--scheduler", scheduler).returncode == 0
    assert os.stat(out).st_mode & 0o7777 == mode
    assert run_command(BASE, table, "--out", out, "--overwrite", "--scheduler",
                       scheduler).returncode == 0
    assert os.stat(out).st_mode & 0o7777 == mode


def rewrite(path, change):
    """The results file with each data row passed through change(row) (None drops it)."""
    rows = list(csv.DictReader(io.StringIO(path.read_text())))
    stream = io.StringIO()
    writer = csv.DictWriter(stream, list(rows[0]), lineterminator="\n")
    writer.writeheader()
    for row in rows:
        changed = change(row)
        if changed is not None:
            writer.writerow(changed)
    return stream.getvalue()


@pytest.mark.parametrize("damage", ["half a last row", "a row not completed", "a row missing",
                                    "half a row without its line end"])
def test_resume_runs_again_what_the_file_does_not_hold_whole(scheduler, tmp_path, table, damage):
    whole = tmp_path / "whole.csv"
    assert run_command(BASE, table, "--out", whole, "--scheduler", scheduler).returncode == 0
    text = whole.read_text()
    lines = text.splitlines(keepends=True)
    out = tmp_path / "r.csv"
    if damage == "half a last row":
        # A crash in the middle of writing a row: the rest of it never reached the disk.
        out.write_text("".join(lines[:-1]) + lines[-1][:len(lines[-1]) // 2] + "\n")
    elif damage == "half a row without its line end":
        out.write_text("".join(lines[:-1]) + lines[-1][:len(lines[-1]) // 2])
    elif damage == "a row not completed":
        out.write_text(rewrite(whole, lambda row: {
            **row, "status": "not completed", "error": "run not completed: lost",
            "sha256": ""} if row["run"] == "1" else row))
    else:
        out.write_text(rewrite(whole, lambda row: None if row["run"] == "2" else row))
    resumed = run_command(BASE, table, "--out", out, "--resume", "--scheduler", scheduler)
    assert resumed.returncode == 0, resumed.stderr
    assert "runs 1 of 1, failed 0, not finite 0, not completed 0" in resumed.stderr
    assert out.read_text() == text
    assert len(data_rows(out)) == 4


@pytest.mark.parametrize("names, options", [
    (sweeps.PYTHON_NAMES, "save_scenes=, save_pictures=, save_videos=, save_energies=, "
                          "save_trajectories=, save_histories="),
    (sweeps.COMMAND_NAMES, "--save-scenes, --save-pictures, --save-videos, --save-energies, "
                           "--save-trajectories, --save-histories"),
])
def test_a_results_file_with_other_columns_names_every_file_option(tmp_path, names, options):
    out = tmp_path / "r.csv"
    out.write_text("run,input_sha256\n")
    with pytest.raises(sweeps.TableError) as raised:
        sweeps.read_results(out, ["run", "base_sha256", "input_sha256"], [], "base", names)
    assert str(raised.value) == (f"{out}: its columns are not those this sweep writes (a results "
                                 f"file of another sweep, or one that saved other files: "
                                 f"{options})")
