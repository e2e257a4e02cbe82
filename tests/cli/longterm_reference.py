#!/usr/bin/python3
"""Long-term figures of a device log over a daily window, recomputed on their own from the
definitions of `kavsoft-cli stats LOG --window`, to check the program against.

    longterm_reference.py LOG HH:MM-HH:MM [LEVEL,LEVEL,...]

Reads the log's text itself (header "CODES Date;NAME;...;User", lines "dd.mm.yyyy hh:mm:ss,t;v;...;"
with decimal commas, a trailing "E" for an event mark) and prints JSON: per channel the nights and
the figures over all of them, with the keys the program prints. Plain Python, no numpy: sorting
for the median, the statistics' histogram for the 95th percentile.
"""

import datetime
import json
import math
import struct
import sys

LEVELS = {  # evaluation levels per unit code
    "B": (20, 100, 500), "b": (0.2, 1, 5), "E": (0.3, 1.5, 10), "e": (1, 5, 50),
    "U": (10, 100, 1000), "u": (100, 500, 2000), "P": (0.1, 10, 1000), "m": (1, 2, 10),
}


def as_float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def read_log(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    head = lines[0]
    codes, rest = head.split(" ", 1)
    names = rest.split(";")[1:1 + len(codes)]
    times, values, marks = [], [[] for _ in codes], []
    for line in lines[1:]:
        if not line or line.startswith("#"):
            continue
        fields = line.split(";")
        stamp = datetime.datetime.strptime(fields[0][:19], "%d.%m.%Y %H:%M:%S")
        tenths = int(fields[0][20]) if len(fields[0]) > 20 else 0
        times.append(stamp + datetime.timedelta(milliseconds=100 * tenths))
        for c in range(len(codes)):
            values[c].append(as_float32(float(fields[1 + c].replace(",", "."))))
        marks.append(fields[1 + len(codes)].strip() == "E")
    return codes, names, times, values, marks


def median(xs):
    s = sorted(xs)
    n = len(s)
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2


def percentile95(xs):
    """The statistics' estimate: a histogram of round(spread) bins (10..399), the upper edge of the
    last bin whose running total stays below round((n - 1) * 0.95); the minimum when the first bin
    already reaches it or the values are flat."""
    lo, hi = min(xs), max(xs)
    if hi <= lo + 0.01:
        return lo
    spread = hi - lo
    bins = 399 if spread >= 400 else round(spread)
    bins = min(max(bins, 10), 399)
    hist = [0] * bins
    for x in xs:
        k = round((x - lo) / spread * bins)
        hist[min(max(k, 0), bins - 1)] += 1
    target = round((len(xs) - 1) * 0.95)
    p, c = lo, 0
    for k in range(bins):
        c += hist[k]
        if not c < target:
            break
        p = (k + (1 if hist[k] > 0 else 0.5)) / bins * spread + lo
    return p


def band(code, v):
    # a value on a level belongs to the class above it
    l0, l1, l2 = LEVELS[code]
    a = abs(v)
    return 0 if a < l0 else 1 if a < l1 else 2 if a < l2 else 3


def figures(code, samples, extra):
    """samples: (time, value, seconds, marked) of one or more nights."""
    vs = [s[1] for s in samples]
    levels = sorted(set(list(LEVELS.get(code, ())) + extra))
    out = {"Samples": len(vs), "Hours": sum(s[2] for s in samples) / 3600}
    out["TimeAbove"] = {lv: sum(s[2] for s in samples if s[1] > lv) for lv in levels}
    if code in LEVELS:
        unmarked = [s for s in samples if not s[3]]
        total = sum(s[2] for s in unmarked)
        out["ShareByLevel"] = [sum(s[2] for s in unmarked if band(code, s[1]) == k) / total for k in range(4)]
    if not vs:
        return out
    positive = [v for v in vs if v > 0]
    out.update({
        "First": samples[0][0], "Last": samples[-1][0],
        "Minimum": min(vs), "Maximum": max(vs), "Mean": sum(vs) / len(vs), "Median": median(vs),
        "GeometricMean": math.exp(sum(math.log(v) for v in positive) / len(positive)) if positive else None,
        "GeometricMeanCount": len(positive), "Percentile95": percentile95(vs),
        "TimeWeightedMean": sum(s[1] * s[2] for s in samples) / sum(s[2] for s in samples),
    })
    return out


def main():
    path, window = sys.argv[1], sys.argv[2]
    extra = [float(x) for x in sys.argv[3].split(",")] if len(sys.argv) > 3 else []
    codes, names, times, values, marks = read_log(path)
    a, b = window.split("-")
    t_from = int(a[:2]) * 60 + int(a[3:])
    t_to = int(b[:2]) * 60 + int(b[3:])
    crosses = t_to <= t_from

    def minutes(t):
        return t.hour * 60 + t.minute + (t.second + t.microsecond / 1e6) / 60

    # The median of every difference between neighbouring samples of the recording.
    diffs = [(times[i + 1] - times[i]).total_seconds() for i in range(len(times) - 1)]
    med = median(diffs)

    nights = {}  # evening date -> sample indices in file order
    for i, t in enumerate(times):
        m = minutes(t)
        inside = (m >= t_from or m < t_to) if crosses else (t_from <= m < t_to)
        if not inside:
            continue
        date = t.date() - datetime.timedelta(days=1) if crosses and m < t_to else t.date()
        nights.setdefault(date, []).append(i)

    def seconds(idx, k):
        # To the next sample of the same night; a gap (more than twice the median), a step back of
        # the clock and the night's last sample stand for the median interval.
        if k + 1 == len(idx):
            return med
        d = (times[idx[k + 1]] - times[idx[k]]).total_seconds()
        return med if d > 2 * med or d < 0 else d

    result = {"MedianInterval": med, "Channels": []}
    for c, code in enumerate(codes):
        ch = {"Name": names[c], "Nights": []}
        everything = []
        for date in sorted(nights):
            idx = nights[date]
            samples = [(times[i], values[c][i], seconds(idx, k), marks[i]) for k, i in enumerate(idx)]
            f = figures(code, samples, extra)
            f["Date"] = date.isoformat()
            if any(times[idx[k + 1]] < times[idx[k]] for k in range(len(idx) - 1)):
                f["ClockChange"] = True
            ch["Nights"].append(f)
            everything += samples
        ch["All"] = figures(code, everything, extra)
        result["Channels"].append(ch)

    def text(o):
        if isinstance(o, datetime.datetime):
            return o.strftime("%Y-%m-%dT%H:%M:%S.") + "%03d" % (o.microsecond // 1000)
        raise TypeError(o)

    # Level keys as the program writes numbers (20.0 as "20").
    for ch in result["Channels"]:
        for f in ch["Nights"] + [ch["All"]]:
            f["TimeAbove"] = {("%r" % lv).removesuffix(".0"): s for lv, s in f["TimeAbove"].items()}
    json.dump(result, sys.stdout, default=text, indent=1)


main()
