#!/usr/bin/env python3
"""Turns the built-in content rows (database/builtin/BuiltinRows.txt) into C++.

The data file is the reviewed source of truth; the generated file only spells
it out as code, one line per row, so nothing is parsed when the client starts.

Data file format (ASCII only, so no editor can change a character unseen):
  # comment                  ignored
  @table NAME COL:TYPE ...   starts a table; TYPE is int, uint, float or string;
                             the first column is the row's key
  VALUE VALUE ...            one row, one value per column, in insertion order
Values: a decimal integer; a decimal float (emitted as a float literal); a
string in double quotes with the escapes \\\\ \\" \\r \\n \\t \\uXXXX; a dash for an
absent column (SQL NULL). Tables come in alphabetical order of their names,
the order in which they are filled.

Every table's columns are checked against its row record (the VORB_RECORD
member list and the member types in the record headers), so a dropped or
misspelt column fails the build instead of leaving a column absent.

Usage:
  gen_builtin_rows.py --rows FILE --records HDR... --out FILE.cpp
  gen_builtin_rows.py --rows FILE --show TABLE     print a table decoded
"""
import argparse
import math
import os
import re
import struct
import sys

TYPES = {"int": "VInt", "uint": "VUInt", "float": "VFloat", "string": "VString"}
INT_RE = re.compile(r"^-?(0|[1-9][0-9]*)$")
FLOAT_RE = re.compile(r"^-?(0|[1-9][0-9]*)(\.[0-9]+)?$")


class DataError(Exception):
    pass


class Table:
    def __init__(self, name, columns, line):
        self.name = name
        self.columns = columns  # [(name, type)]
        self.rows = []  # [(line, [value])]
        self.line = line


def tokenize(text, where):
    """Splits a row line into raw tokens; strings keep their quotes."""
    tokens = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c in " \t":
            i += 1
            continue
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            if j >= n:
                raise DataError(f"{where}: unterminated string")
            tokens.append(text[i : j + 1])
            i = j + 1
            if i < n and text[i] not in " \t":
                raise DataError(f"{where}: missing space after a string")
            continue
        j = i
        while j < n and text[j] not in " \t":
            j += 1
        tokens.append(text[i:j])
        i = j
    return tokens


def unescape(token, where):
    body = token[1:-1]
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(body):
            raise DataError(f"{where}: dangling backslash")
        e = body[i + 1]
        simple = {"\\": "\\", '"': '"', "r": "\r", "n": "\n", "t": "\t"}
        if e in simple:
            out.append(simple[e])
            i += 2
        elif e == "u":
            hexd = body[i + 2 : i + 6]
            if not re.fullmatch(r"[0-9A-Fa-f]{4}", hexd):
                raise DataError(f"{where}: bad \\u escape")
            cp = int(hexd, 16)
            if cp < 0x80 or 0xD800 <= cp <= 0xDFFF:
                raise DataError(f"{where}: \\u{hexd} must be a non-ASCII, non-surrogate character")
            out.append(chr(cp))
            i += 6
        else:
            raise DataError(f"{where}: unknown escape \\{e}")
    return "".join(out)


def parse_value(token, ctype, where):
    if token == "-":
        return None
    if ctype == "string":
        if len(token) < 2 or token[0] != '"' or token[-1] != '"':
            raise DataError(f"{where}: expected a quoted string, got {token}")
        return unescape(token, where)
    if ctype in ("int", "uint"):
        if not INT_RE.match(token):
            raise DataError(f"{where}: expected an integer, got {token}")
        v = int(token)
        lo, hi = (-(2**31), 2**31 - 1) if ctype == "int" else (0, 2**32 - 1)
        if not lo <= v <= hi:
            raise DataError(f"{where}: {token} is out of range for {ctype}")
        return v
    if ctype == "float":
        if not FLOAT_RE.match(token):
            raise DataError(f"{where}: expected a decimal float, got {token}")
        if not math.isfinite(struct.unpack("<f", struct.pack("<f", float(token)))[0]):
            raise DataError(f"{where}: {token} does not fit a float")
        return token
    raise DataError(f"{where}: unknown type {ctype}")


def parse_rows(path):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("ascii")
    except UnicodeDecodeError as e:
        raise DataError(f"{path}: non-ASCII byte at offset {e.start}; write \\uXXXX") from None
    if "\r" in text:
        raise DataError(f"{path}: carriage return in the file; write \\r inside strings")
    tables = []
    current = None
    for lineno, line in enumerate(text.split("\n"), 1):
        where = f"{path}:{lineno}"
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        if stripped.startswith("@table "):
            parts = stripped.split()
            name = parts[1]
            cols = []
            for column in parts[2:]:
                cname, _, ctype = column.partition(":")
                if ctype not in TYPES:
                    raise DataError(f"{where}: column {column} needs a type of {sorted(TYPES)}")
                cols.append((cname, ctype))
            if not cols:
                raise DataError(f"{where}: table {name} has no columns")
            if cols[0][1] != "int":
                raise DataError(f"{where}: key column {cols[0][0]} must be int")
            if any(t.name == name for t in tables):
                raise DataError(f"{where}: table {name} given twice")
            current = Table(name, cols, lineno)
            tables.append(current)
            continue
        if current is None:
            raise DataError(f"{where}: row before any @table")
        tokens = tokenize(stripped, where)
        if len(tokens) != len(current.columns):
            raise DataError(f"{where}: {len(tokens)} values for {len(current.columns)} columns of {current.name}")
        values = [parse_value(tok, ct, f"{where} ({cn})") for tok, (cn, ct) in zip(tokens, current.columns)]
        if values[0] is None:
            raise DataError(f"{where}: the key column cannot be absent")
        current.rows.append((lineno, values))
    names = [t.name for t in tables]
    if names != sorted(names):
        raise DataError(f"{path}: tables must come in alphabetical order (the fill order)")
    for t in tables:
        seen = set()
        for lineno, values in t.rows:
            if values[0] in seen:
                raise DataError(f"{path}:{lineno}: key {values[0]} repeats in {t.name}")
            seen.add(values[0])
    return tables


def parse_records(paths):
    """Column lists and member types of every row record: {table: [(col, Vtype)]}."""
    records = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in re.finditer(r"struct (\w+) \{(.*?)\n\};", text, re.S):
            name, body = m.group(1), m.group(2)
            rec = re.search(r"VORB_RECORD\(\s*(\w+)\s*((?:,\s*\w+\s*)*)\)", body)
            if not rec or rec.group(1) != name:
                continue
            order = [c.strip() for c in rec.group(2).split(",") if c.strip()]
            types = dict((fname, ftype) for ftype, fname in re.findall(r"^\s*(V\w+) (\w+);", body, re.M))
            records[name] = [(c, types.get(c)) for c in order]
    return records


def check_against_records(tables, records):
    for t in tables:
        rec = records.get(t.name)
        if rec is None:
            raise DataError(f"table {t.name}: no row record found")
        want = [(c, TYPES[ct]) for c, ct in t.columns]
        if rec != want:
            raise DataError(f"table {t.name}: columns {want} differ from the record's {rec}")


def cpp_string(s):
    out = ['"']
    for ch in s:
        o = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif 0x20 <= o < 0x7F:
            out.append(ch)
        else:
            out.append("\\u%04X" % o)
    out.append('"')
    return "".join(out)


def cpp_float(token):
    return (token if "." in token else token + ".0") + "f"


def cpp_value(value, ctype):
    if value is None:
        return "N()"
    if ctype == "string":
        return f"S({cpp_string(value)})"
    if ctype == "float":
        return f"F({cpp_float(value)})"
    if ctype == "uint":
        return f"U({value}u)"
    return f"I({value})"


def generate(tables, rows_path):
    lines = [
        f"// Generated from {rows_path} by tools/gen_builtin_rows.py. Do not edit:",
        "// change the data file, the build regenerates this one.",
        '#include "database/builtin/BuiltinRows.h"',
        "",
        '#include "database/Data.h"',
        '#include "database/builtin/BuiltinCells.h"',
        "",
        "// Texts are UTF-8 on the wire; \\u escapes must come out as UTF-8 bytes.",
        'static_assert(sizeof("\\u0421") == 3 && "\\u0421"[0] == \'\\xD0\' && "\\u0421"[1] == \'\\xA1\',',
        '              "the execution character set must be UTF-8");',
        "",
        "namespace MMO::DbProxy::StaticData {",
        "namespace {",
        "",
        "using namespace Builtin;",
        "",
    ]
    for t in tables:
        cols = ", ".join(c for c, _ in t.columns)
        lines.append(f"// {t.name}: {cols}")
        lines.append(f"constexpr Cell k_{t.name}[] = {{")
        for _, values in t.rows:
            lines.append("    " + ", ".join(cpp_value(v, ct) for v, (_, ct) in zip(values, t.columns)) + ",")
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace")
    lines.append("")
    lines.append("void FillBuiltinRows(Data& d) {")
    for t in tables:
        lines.append(f"    FillTable(*d.{t.name}, k_{t.name});")
    lines.append("}")
    lines.append("")
    lines.append("}  // namespace MMO::DbProxy::StaticData")
    return "\n".join(lines) + "\n"


def show(tables, name):
    for t in tables:
        if t.name != name:
            continue
        print("\t".join(c for c, _ in t.columns))
        for _, values in t.rows:
            print("\t".join("-" if v is None else repr(v) if isinstance(v, str) else str(v) for v in values))
        return
    raise DataError(f"no table {name}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rows", required=True)
    ap.add_argument("--records", nargs="*", default=[])
    ap.add_argument("--out")
    ap.add_argument("--show")
    args = ap.parse_args()
    try:
        tables = parse_rows(args.rows)
        if args.show:
            show(tables, args.show)
            return 0
        if not args.out or not args.records:
            ap.error("--out and --records are needed to generate")
        check_against_records(tables, parse_records(args.records))
        code = generate(tables, "database/builtin/BuiltinRows.txt")
    except DataError as e:
        print(f"gen_builtin_rows: {e}", file=sys.stderr)
        return 1
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="ascii", newline="\n") as f:
        f.write(code)
    os.replace(tmp, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
