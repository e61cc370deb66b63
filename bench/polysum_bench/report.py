"""How figures are printed: headings, notes and tables, as they come."""

import sys
from pathlib import Path


def heading(title: str) -> None:
    # The load average: figures taken under load are noisier.
    load = Path("/proc/loadavg").read_text().split()[0]
    print(f"\n== {title} ==  [load {load}]", flush=True)


def note(text: str) -> None:
    print(f"   {text}", flush=True)


def warn_loudly(message: str) -> None:
    bar = "!" * 78
    print(f"\n{bar}\n!!! MISS: {message}\n{bar}\n", file=sys.stderr, flush=True)


class Table:
    """Prints rows as they come: the first column to the left, the others to the right,
    then the verdict, if the table has one, unpadded."""

    def __init__(self, *headers: str, verdict: str | None = None, first_width: int = 12) -> None:
        self.widths = [max(first_width, len(headers[0]))] + [max(9, len(h)) for h in headers[1:]]
        self.row(*headers, *([verdict] if verdict else []))

    def row(self, *cells) -> None:
        cells = [str(cell) for cell in cells]
        line = [cells[0].ljust(self.widths[0])]
        line += [cell.rjust(width) for cell, width in zip(cells[1:], self.widths[1:])]
        print("  ".join(line + cells[len(self.widths):]).rstrip(), flush=True)


def ms(seconds: float) -> str:
    return f"{seconds * 1000:.2f}"


def ratio(value: float) -> str:
    return f"{value:.3f}"


def mib_per_second(mib: float, seconds: float) -> str:
    return f"{mib / seconds:.0f}"


def pad(cells: list[str], width: int) -> list[str]:
    return cells + ["-"] * (width - len(cells))
