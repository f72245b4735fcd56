#!/usr/bin/python3
"""Serves read_docx.py and read_xlsx.py to one test process, one request at a time.

Each line on standard input is a JSON array: the reader's name ("read_docx" or "read_xlsx") and
its arguments as the script takes them. Each answer is one line of JSON on standard output:
{"ok": true, "out": what the script prints} or {"ok": false, "out": the error and its trace}.
The interpreter and the libraries start once for every file read, not once a file.
"""
import contextlib
import io
import json
import sys
import traceback

import read_docx
import read_xlsx

READERS = {"read_docx": read_docx.main, "read_xlsx": read_xlsx.main}


def serve():
    for line in sys.stdin:
        request = json.loads(line)
        printed = io.StringIO()
        try:
            with contextlib.redirect_stdout(printed):
                READERS[request[0]](request)
            answer = {"ok": True, "out": printed.getvalue()}
        except Exception:  # the test that asked fails with the trace
            answer = {"ok": False, "out": printed.getvalue() + traceback.format_exc()}
        sys.stdout.write(json.dumps(answer, ensure_ascii=False) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    serve()
