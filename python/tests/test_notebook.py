"""examples/kelvarin.ipynb runs from the first cell to the last on Debian's python3 kernel with the
build's package, and draws its pictures without a display."""

import nbformat
from nbclient import NotebookClient

import kelvarin
from conftest import EXAMPLES

NOTEBOOK = EXAMPLES / "kelvarin.ipynb"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def test_the_notebook_runs_every_cell(tmp_path, monkeypatch):
    # The kernel inherits this environment: the build's package on PYTHONPATH, no display, the
    # example scenes named, and the working folder a scratch one for the saved picture.
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "MPLBACKEND"):
        monkeypatch.delenv(name, raising=False)
    monkeypatch.setenv("KELVARIN_EXAMPLES", str(EXAMPLES))
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    client = NotebookClient(notebook, timeout=600, kernel_name="python3",
                            resources={"metadata": {"path": str(tmp_path)}})
    client.execute()  # raises CellExecutionError naming the cell if any cell raises

    code = [cell for cell in notebook.cells if cell.cell_type == "code"]
    text = "".join(output.get("text", "") for cell in code for output in cell.outputs)
    assert f"from {kelvarin.__file__}" in text
    assert "python: /usr/bin/python3\n" in text

    pictures = [output for cell in code for output in cell.outputs
                if "image/png" in output.get("data", {})]
    assert len(pictures) == 2
    saved = (tmp_path / "kelvarin-energy.png").read_bytes()
    assert saved.startswith(PNG_SIGNATURE)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["kelvarin-energy.png"]
    # The picture in the repository, shown by the Python tutorial, is one this notebook drew.
    committed = (EXAMPLES / "kelvarin-energy.png").read_bytes()
    assert committed.startswith(PNG_SIGNATURE)
    assert png_size(committed) == png_size(saved)


def png_size(data):
    """Width and height from the PNG's header chunk."""
    assert data[12:16] == b"IHDR"
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
