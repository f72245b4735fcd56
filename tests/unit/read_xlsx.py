#!/usr/bin/python3
"""Prints what openpyxl reads from an XLSX file, as JSON, for the unit tests.

The sheet read is the first, or the one whose 0-based index is the second argument.

{"sheets": [names], "freeze": "A6", "widths": {"A": 22, ...},
 "cells": {"A1": {"v": value, "fmt": number format, "b": bold, "fill": rgb or null,
                  "border": bottom style or null, "wrap": bool, "valign": ..., "f": is formula}}}
"""
import json
import sys

import openpyxl


def main(argv=None):
    argv = sys.argv if argv is None else argv
    wb = openpyxl.load_workbook(argv[1])
    ws = wb.worksheets[int(argv[2]) if len(argv) > 2 else 0]
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            fill = c.fill.fgColor.rgb if c.fill and c.fill.fill_type == "solid" else None
            cells[c.coordinate] = {
                "v": c.value,
                "fmt": c.number_format,
                "b": bool(c.font.b),
                "fill": fill,
                "border": c.border.bottom.style,
                "wrap": bool(c.alignment.wrap_text),
                "valign": c.alignment.vertical,
                "halign": c.alignment.horizontal,
                "f": c.data_type == "f",
            }
    widths = {k: v.width for k, v in ws.column_dimensions.items() if v.width}
    print(json.dumps({"sheets": wb.sheetnames, "freeze": ws.freeze_panes, "widths": widths,
                      "cells": cells}, ensure_ascii=False))


if __name__ == "__main__":
    main()
