"""quarrix-eval's manual page from its --help text, so that the two say
the same: the first paragraph (usage) becomes the synopsis, the rest the
description, kept as written (a preformatted block).

    python3 cli/help_to_man.py QUARRIX_EVAL VERSION OUT
"""
import subprocess
import sys


def roff_escaped(line):
    """LINE as literal roff text: backslashes doubled, a leading '.' or "'"
    kept from being read as a request."""
    line = line.replace("\\", "\\e")
    return "\\&" + line if line.startswith((".", "'")) else line


def main(program, version, out):
    text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout
    lines = text.rstrip("\n").split("\n")
    cut = lines.index("") if "" in lines else 1
    synopsis, description = lines[:cut], lines[cut + 1:]
    page = [
        f'.TH QUARRIX-EVAL 1 "" "Quarrix {version}" "User Commands"',
        ".SH NAME",
        "quarrix-eval \\- evaluate DLL_ROUT and DLL_ROUT12 of the Quarrix libraries, and their mathematics",
        ".SH SYNOPSIS",
        ".nf",
        *[roff_escaped(line) for line in synopsis],
        ".fi",
        ".SH DESCRIPTION",
        ".nf",
        *[roff_escaped(line) for line in description],
        ".fi",
        ".SH SEE ALSO",
        "The documentation in share/doc/quarrix (README.md and docs/).",
    ]
    with open(out, "w") as f:
        f.write("\n".join(page) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
