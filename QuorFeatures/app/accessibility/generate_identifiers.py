#!/usr/bin/env python3
"""Writes the accessibility identifiers' C++ header and QML singleton from their two tables.

usage: generate_identifiers.py CONSTANTS.tsv FUNCTIONS.tsv OUT.h OUT.qml
"""
import re
import sys

CPP_KEYWORDS = {"auto", "delete", "default", "new", "private", "public", "register", "this",
                "switch", "case", "class", "template", "operator", "union", "namespace"}


def rows(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            yield line.split("\t")


def cpp_name(member):
    return member + "_" if member in CPP_KEYWORDS else member


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def parse_args(text):
    args = []
    for part in text.split(","):
        kind, name = part.split()
        if kind not in ("integer", "text"):
            raise SystemExit(f"unknown argument kind {kind!r}")
        args.append((kind, name))
    return args


def parse_value(text, names):
    """A value is literal strings and argument names joined by '+'."""
    pieces = []
    for token in (t.strip() for t in text.split("+")):
        if re.fullmatch(r'"[^"]*"', token):
            pieces.append(("literal", token[1:-1]))
        elif token in names:
            pieces.append(("argument", token))
        else:
            raise SystemExit(f"cannot read value piece {token!r}")
    return pieces


def main():
    constants_path, functions_path, header_path, qml_path = sys.argv[1:5]
    constants = list(rows(constants_path))
    functions = []
    for group, member, args, value in rows(functions_path):
        parsed = parse_args(args)
        functions.append((group, member, parsed, parse_value(value, {n for _, n in parsed})))

    groups = []
    for group, _, _ in constants:
        if group not in groups:
            groups.append(group)
    for group, _, _, _ in functions:
        if group not in groups:
            groups.append(group)

    h = ["// Generated from identifiers.tsv and identifier_functions.tsv; edit the tables.",
         "#pragma once", "", "#include <QString>", "", "#include <array>", "#include <string_view>",
         "", "namespace quor::AccessibilityID {", ""]
    for group in groups:
        h.append(f"namespace {group} {{")
        for g, member, value in constants:
            if g == group:
                h.append(f"inline constexpr char {cpp_name(member)}[] = {cpp_string(value)};")
        for g, member, args, pieces in functions:
            if g != group:
                continue
            params = ", ".join(("qint64 " if k == "integer" else "const QString& ") + n
                               for k, n in args)
            body = []
            for kind, piece in pieces:
                if kind == "literal":
                    body.append(f"QStringLiteral({cpp_string(piece)})")
                else:
                    kind_of = dict((n, k) for k, n in args)[piece]
                    body.append(f"QString::number({piece})" if kind_of == "integer" else piece)
            h.append(f"inline QString {cpp_name(member)}({params}) {{ return {' + '.join(body)}; }}")
        h.append(f"}}  // namespace {group}")
        h.append("")
    h.append("struct Row {")
    h.append("  std::string_view group;")
    h.append("  std::string_view member;")
    h.append("  std::string_view value;")
    h.append("};")
    h.append("")
    h.append(f"inline constexpr std::array<Row, {len(constants)}> kAll{{{{")
    for group, member, value in constants:
        h.append(f"    {{\"{group}\", \"{member}\", {group}::{cpp_name(member)}}},")
    h.append("}};")
    h.append("")
    h.append("}  // namespace quor::AccessibilityID")
    with open(header_path, "w", encoding="utf-8") as f:
        f.write("\n".join(h) + "\n")

    q = ["// Generated from identifiers.tsv and identifier_functions.tsv; edit the tables.",
         "pragma Singleton", "import QtQml", "", "QtObject {"]
    for group in groups:
        prop = group[0].lower() + group[1:]
        members = []
        for g, member, value in constants:
            if g == group:
                members.append(f"        {member}: {cpp_string(value)}")
        for g, member, args, pieces in functions:
            if g != group:
                continue
            names = ", ".join(n for _, n in args)
            body = " + ".join(cpp_string(p) if k == "literal" else f"String({p})"
                              for k, p in pieces)
            members.append(f"        {member}: function({names}) {{ return {body} }}")
        q.append(f"    readonly property var {prop}: ({{")
        q.append(",\n".join(members))
        q.append("    })")
    q.append("}")
    with open(qml_path, "w", encoding="utf-8") as f:
        f.write("\n".join(q) + "\n")


if __name__ == "__main__":
    main()
