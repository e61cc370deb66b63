"""What each figure is held to, and the verdicts given."""

import dataclasses
import operator

from .report import heading, note


@dataclasses.dataclass(frozen=True)
class Target:
    """What a figure is held to: `value relation limit`, and optionally a stretch limit."""

    relation: str
    limit: float
    stretch: float | None = None
    loud: bool = False  # a miss means something is broken, not merely slow

    def describe(self) -> str:
        stretch = f" (stretch {self.stretch:g})" if self.stretch is not None else ""
        return f"{self.relation} {self.limit:g}{stretch}"


RELATIONS = {"<=": operator.le, "<": operator.lt, ">=": operator.ge}

# Time ratios are polysum over the peer: below 1, polysum is faster.
TARGETS = {
    "startup time": Target("<=", 0.95, stretch=0.85),
    "startup instructions": Target("<=", 300_000),
    # The start-up floor (polysum_startup_floor) is the least a digest tool's start can
    # cost: a C program that reads standard input and prints one line.
    "startup time vs floor": Target("<=", 1.05),
    "startup instructions vs floor": Target("<=", 1.10),
    "startup page faults over floor": Target("<=", 8),
    # 3% is the noise of this machine between paired runs.
    "file time": Target("<=", 1.03),
    "file memory growth KiB": Target("<=", 1024),
    "small files time": Target("<=", 0.70),
    # The floor (polysum_floor) does the least polysum's rules allow; 5% over it is left
    # for the work of a general program: patterns, options, messages. On small files the
    # reads weigh more than that work, and polysum's reads are the floor's.
    "many files time vs floor": Target("<=", 1.05),
    "many files peak MiB": Target("<=", 28),
    "spread files time vs floor": Target("<=", 1.00),
    "spread files time vs coreutils": Target("<=", 0.60),
    "stream peak KiB": Target("<", 16 * 1024),
    "share of ceiling": Target(">=", 0.50, loud=True),
}


class Scoreboard:
    """Judges figures against TARGETS and keeps every verdict for the summary."""

    def __init__(self) -> None:
        self.results: list[tuple[str, str, str]] = []
        self.loud_misses: list[str] = []

    def judge(self, target_name: str, subject: str, value: float) -> str:
        target = TARGETS[target_name]
        relation = RELATIONS[target.relation]
        verdict = "PASS" if relation(value, target.limit) else "MISS"
        if target.stretch is not None:
            verdict += " (stretch PASS)" if relation(value, target.stretch) else " (stretch MISS)"
        self.results.append((target_name, subject, verdict))
        if verdict.startswith("MISS") and target.loud:
            self.loud_misses.append(subject)
        return verdict

    def print_summary(self) -> None:
        misses = [f"{name}: {subject}" for name, subject, verdict in self.results
                  if verdict.startswith("MISS")]
        heading(f"Targets: {len(self.results) - len(misses)} PASS, {len(misses)} MISS")
        for miss in misses:
            note(f"MISS {miss}")
