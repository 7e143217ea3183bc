#!/usr/bin/python3
"""Draws the day bench's samples (bench/day_memory_bench.cpp): memory by kind of process over the
day, stacked, with the idle pauses shaded and the navigations on the top axis.

    day_memory_plot.py day.csv day.png
"""

import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

Kinds = [("app", "the app's process"), ("web", "web process"), ("network", "network process"),
         ("helpers", "sandbox helpers (bwrap, xdg-dbus-proxy)"), ("other", "other")]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: day_memory_plot.py day.csv day.png")
    with open(sys.argv[1], newline="") as f:
        rows = list(csv.DictReader(f))
    minutes = [float(r["seconds"]) / 60 for r in rows]
    stacks = [[float(r[kind + "_pss_mib"]) for r in rows] for kind, _ in Kinds]

    fig, ax = plt.subplots(figsize=(11, 5.5))
    ax.stackplot(minutes, stacks, labels=[label for _, label in Kinds], alpha=0.85)
    # Idle stretches, shaded.
    start = None
    for minute, row in zip(minutes + [None], rows + [None]):
        idle = row is not None and row["phase"] != "day"
        if idle and start is None:
            start = minute
        elif not idle and start is not None:
            ax.axvspan(start, minute if minute is not None else minutes[-1], color="grey", alpha=0.15, lw=0)
            start = None
    ax.set_xlabel("minutes (shaded: idle)")
    ax.set_ylabel("PSS, MiB (stacked)")
    ax.set_xlim(0, minutes[-1])
    ax.set_title("Memory of the app's processes over a compressed working day")
    ax.legend(loc="upper left", fontsize="small")
    ax.grid(alpha=0.3)

    # Navigations done, on the top axis.
    top = ax.twiny()
    top.set_xlim(ax.get_xlim())
    ticks = [m for m, r, prev in zip(minutes[1:], rows[1:], rows) if int(r["navigations"]) // 500 >
             int(prev["navigations"]) // 500]
    top.set_xticks(ticks)
    top.set_xticklabels([str(int(r["navigations"]) // 500 * 500) for m, r, prev in
                         zip(minutes[1:], rows[1:], rows) if m in ticks])
    top.set_xlabel("navigations")
    fig.tight_layout()
    fig.savefig(sys.argv[2], dpi=110)


if __name__ == "__main__":
    main()
