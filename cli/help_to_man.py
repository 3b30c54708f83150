"""quarrix-eval's manual page from its --help text, so that the two say
the same: the usage lines become the SYNOPSIS, the paragraphs up to the
options the DESCRIPTION, each option an entry of OPTIONS, the paragraph
that starts "exit status:" EXIT STATUS, the one that starts "example:"
EXAMPLES, and what is left (the notes after the options) goes to NOTES.

    python3 cli/help_to_man.py QUARRIX_EVAL VERSION DOC_DIR OUT
"""
import subprocess
import sys

OPTION_COLUMN = 25  # where an option's description starts in --help


def roff_escaped(line):
    """LINE as literal roff text: backslashes doubled, a leading '.' or "'"
    kept from being read as a request."""
    line = line.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + line if line.startswith((".", "'")) else line


def paragraphs(lines):
    """LINES split at empty lines."""
    block = []
    for line in lines:
        if line.strip():
            block.append(line)
        elif block:
            yield block
            block = []
    if block:
        yield block


def option_entries(lines):
    """The options block as (names, description lines), and the lines after it."""
    entries, rest = [], []
    for index, line in enumerate(lines):
        if line.startswith("  --"):
            entries.append((line[2:OPTION_COLUMN].strip(), [line[OPTION_COLUMN:].strip()]))
        elif line.startswith(" " * OPTION_COLUMN) and entries:
            entries[-1][1].append(line.strip())
        else:
            rest = lines[index:]
            break
    return entries, rest


def main(program, version, doc_dir, out):
    text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout
    lines = text.rstrip("\n").split("\n")
    cut = lines.index("")
    synopsis, body = lines[:cut], lines[cut + 1:]
    start = body.index("options:")
    description, (entries, after) = body[:start], option_entries(body[start + 1:])
    exit_status, example, notes = [], [], []
    for block in paragraphs(after):
        if block[0].startswith("exit status:"):
            exit_status = [block[0][len("exit status:"):].strip()] + block[1:]
        elif block[0].startswith("example:"):
            example = block[1:]
        else:
            notes.extend(block + [""])
    page = [
        f'.TH QUARRIX\\-EVAL 1 "" "Quarrix {version}" "User Commands"',
        ".SH NAME",
        "quarrix\\-eval \\- evaluate DLL_ROUT and DLL_ROUT12 of the Quarrix libraries, and their mathematics",
        ".SH SYNOPSIS",
        ".nf",
        *[roff_escaped(line.replace("usage: ", "").strip()) for line in synopsis],
        ".fi",
        ".SH DESCRIPTION",
    ]
    for block in paragraphs(description):
        page += [".PP", *[roff_escaped(line) for line in block]]
    page.append(".SH OPTIONS")
    for names, words in entries:
        page += [".TP", "\\fB" + roff_escaped(names) + "\\fR", *[roff_escaped(w) for w in words]]
    if notes:
        page.append(".PP")
        page += [roff_escaped(line) if line else ".PP" for line in notes[:-1]]
    page += [".SH EXIT STATUS", *[roff_escaped(line) for line in exit_status]]
    page += [".SH EXAMPLES", ".nf", *[roff_escaped(line.strip()) for line in example], ".fi"]
    page += [".SH ENVIRONMENT", ".TP", "\\fBQUARRIX_LIBRARY_DIR\\fR",
             "the folder the libraries are loaded from first (empty: unset; not a folder: an error)",
             ".TP", "\\fBQUARRIX_ISA\\fR", "sse2, avx2, avx2+fma or avx512: a lower instruction set for the libraries",
             ".SH SEE ALSO", roff_escaped(f"{doc_dir}/README.md and {doc_dir}/docs/command_line.md")]
    with open(out, "w") as f:
        f.write("\n".join(page) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
