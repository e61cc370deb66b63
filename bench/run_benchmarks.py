#!/usr/bin/env python3
"""Measures polysum against its peers and prints the figures side by side, each held to
its target.

Usage: bench/run_benchmarks.py [--quick] [options] [SECTION...]

Every comparison runs polysum and its peers in turn, round after round (A B A B ...), so
that a change in the load of the shared machine weighs on all of them alike. A ratio is
polysum's time over the peer's: the median of the per-round ratios, not the ratio of the
medians. See bench/README.md; the code is in the package polysum_bench beside this file.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from polysum_bench.cli import main  # noqa: E402 (after the path is set)

if __name__ == "__main__":
    sys.exit(main())
