"""The variations table: strict, every error found before any run, checked against a small
reference reader written from its rules."""

import string

import pandas as pd
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import kelvarin
from kelvarin import sweep as sweeps
from conftest import EXAMPLES

BASE = EXAMPLES / "stable-cluster.kvrn"


class NoCluster:
    """Stands for a client; any use of it means a run was started."""

    def __getattr__(self, name):
        raise AssertionError(f"the sweep used its client ({name}) although the table is bad")


@pytest.mark.parametrize("text, message", [
    ("C1,dt\n1,0.001,7\n", "line 2: 3 fields, the header has 2"),
    ("C1\n1,\n", "line 2: 2 fields, the header has 1"),
    ("C1,steps\n1,5\n\n2\n", "line 4: 1 fields, the header has 2"),
    ('C1,steps\n"1,\n5",5\n0.9\n', "line 4: 1 fields, the header has 2"),
    ("C1,steps,c1\n1,5,2\n", "the column C1 appears twice"),
    ("C1,Steps,STEPS\n1,5,2\n", "the column steps appears twice"),
    ("C9,steps\n1,5\n", "unknown column 'C9'"),
    ("C1,steps,\n1,5,\n", "unknown column ''"),
    ("C1,steps\n1,5\nx,5\n", "line 3 (run 1): C1: 'x' is not a valid floating point value"),
    ("C1,steps\n1,5\n1,-3\n", "line 3 (run 1): steps: must be a whole number, 0 or more"),
    ("C1,steps\n1,2.5\n", "line 2 (run 0): steps: must be a whole number"),
    ("C1,steps,cool\n1,5,maybe\n", "line 2 (run 0): cool: must be true or false"),
    ("C1\n1\n", "line 2 (run 0): no steps: give a steps column or steps="),
    ('C1,steps\n"1"x,5\n', "line 2: ',' expected after '\"'"),
    ("", "no header line"),
    ("\n  \n", "no header line"),
    ("C1,steps\n", "no runs: the header names the columns and one run per line follows"),
    ("C1,steps\n\n  \n\n", "no runs: "),
])
def test_a_bad_table_is_refused_with_its_line_before_any_run(tmp_path, text, message):
    table = tmp_path / "v.csv"
    table.write_text(text)
    with pytest.raises(sweeps.TableError) as raised:
        kelvarin.sweep(BASE, table, client=NoCluster(), progress=False)
    assert message in str(raised.value)
    assert isinstance(raised.value, ValueError)
    assert raised.value.file == str(table)


def test_a_table_that_is_not_utf8_is_refused(tmp_path):
    table = tmp_path / "v.csv"
    table.write_bytes(b"C1,steps\n\xff,5\n")
    with pytest.raises(sweeps.TableError, match="not UTF-8 text"):
        kelvarin.sweep(BASE, table, client=NoCluster(), progress=False)


@pytest.mark.parametrize("table, message", [
    ([{"C9": "1", "steps": 5}], "unknown column 'C9'"),
    ([{"C1": "1", "steps": 5}, {"C1": "one", "steps": 5}], "run 1: C1: 'one' is not a valid"),
    ([{"C1": "1", "steps": 5}, "C1=1"], "run 1: a variation is a dict"),
    ([{"C1": [1, 2], "steps": 5}], "run 0: C1: "),
    ([{"C1": "1", "steps": "5", "cool": 2}], "run 0: cool: must be true or false"),
    (pd.DataFrame({"c1": ["1"], "C1": ["2"], "steps": [1]}), "the column C1 appears twice"),
    ([], "no runs: "),
    (pd.DataFrame({"C1": [], "steps": []}), "no runs: "),
])
def test_a_bad_table_from_python_is_refused_before_any_run(table, message):
    with pytest.raises(sweeps.TableError, match=message):
        kelvarin.sweep(BASE, table, client=NoCluster(), progress=False)


def test_quoted_fields_blank_lines_and_result_columns_read(tmp_path):
    table = tmp_path / "v.csv"
    table.write_text('\n"C1", steps ,cool,error\n\n" 0.9 ",5,"yes","a, b\n c"\n\n1,,,\n  \n')
    rows = sweeps.read_variations(table)
    assert rows == [("line 4 (run 0)", {"C1": " 0.9 ", "steps": "5", "cool": "yes"}),
                    ("line 7 (run 1)", {"C1": "1"})]


# --- the reference reader, from the rules alone -------------------------------------------------

def reference_records(text):
    """(first line, fields) of each record: fields split at commas, a field in double quotes
    may hold commas, line breaks and doubled quotes."""
    records, fields, field, line, start = [], [], "", 1, 1
    position, quoted, was_quoted = 0, False, False
    while position < len(text):
        char = text[position]
        if quoted:
            if char == '"' and text[position + 1:position + 2] == '"':
                field += '"'
                position += 1
            elif char == '"':
                quoted = False
            else:
                field += char
                line += char == "\n"
        elif char == '"' and field == "" and not was_quoted:
            quoted = was_quoted = True
        elif char == ",":
            fields.append(field)
            field, was_quoted = "", False
        elif char == "\n":
            fields.append(field)
            records.append((start, fields if fields != [""] or was_quoted else []))
            fields, field, was_quoted = [], "", False
            line += 1
            start = line
        else:
            field += char
        position += 1
    if field or fields or was_quoted:
        records.append((start, fields + [field]))
    return records


def reference_read(text):
    """The rows as dicts of non-empty cells, or the error message."""
    header, rows = None, []
    for line, fields in reference_records(text):
        if not fields or (len(fields) == 1 and not fields[0].strip()):
            continue
        if header is None:
            header = fields
        elif len(fields) != len(header):
            return f"line {line}: {len(fields)} fields, the header has {len(header)}"
        else:
            rows.append((line, fields))
    if header is None:
        return "no header line: the first line names the columns, e.g. C1,steps"
    names = []
    for name in header:
        canonical = name.strip()
        canonical = (canonical.upper() if canonical.upper() in kelvarin.PARAMETER_NAMES
                     else canonical.lower())
        if canonical not in sweeps.VARIATION_COLUMNS + sweeps.RESULT_COLUMNS:
            return f"unknown column '{name}'"
        if canonical in names:
            return f"the column {canonical} appears twice"
        names.append(canonical)
    if not rows:
        return "no runs: "
    return [(f"line {line} (run {run})",
             {n: v for n, v in zip(names, fields) if n in sweeps.VARIATION_COLUMNS and v.strip()})
            for run, (line, fields) in enumerate(rows)]


FIELD_TEXT = st.text(alphabet=string.digits + ".,\"\n ", max_size=6)
COLUMN = st.sampled_from(["C1", "c1", "dt", "DT", "steps", "cool", "A2", " G3 ", "run", "error",
                          "bogus", ""])


def render(fields, quote_all):
    def one(field):
        if quote_all or any(c in field for c in ',"\n') or field.strip() != field:
            return '"' + field.replace('"', '""') + '"'
        return field
    return ",".join(one(f) for f in fields)


@st.composite
def tables(draw):
    header = draw(st.lists(COLUMN, min_size=1, max_size=5))
    lines = [render(header, draw(st.booleans()))]
    for _ in range(draw(st.integers(0, 5))):
        count = len(header) + draw(st.sampled_from([0, 0, 0, 0, 1, -1]))
        fields = draw(st.lists(FIELD_TEXT, min_size=max(count, 0), max_size=max(count, 0)))
        lines.append(render(fields, draw(st.booleans())))
        lines.extend([""] * draw(st.integers(0, 1)))
    blank_start = "\n" * draw(st.integers(0, 2))
    return blank_start + "\n".join(lines) + ("\n" if draw(st.booleans()) else "")


@settings(max_examples=300, deadline=None)
@given(text=tables())
def test_the_reader_agrees_with_the_reference_reader(tmp_path_factory, text):
    path = tmp_path_factory.mktemp("table") / "v.csv"
    path.write_text(text)
    expected = reference_read(text)
    try:
        got = sweeps.read_variations(path)
    except sweeps.TableError as error:
        assert isinstance(expected, str), (text, str(error))
        assert str(error).startswith(expected), (text, str(error))
        return
    assert got == expected, text
