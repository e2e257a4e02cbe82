"""The field analyser's logs in Python, read by KAVsoft's own loader.

    >>> import kavsoft
    >>> rec = kavsoft.read_log("demo.txt")
    >>> rec.channels[0].values          # float32, the loader's memory, read-only
    >>> rec.times                       # datetime64[ms], the analyser's clock as stored
    >>> df = rec.to_pandas()            # indexed by time, one column per channel
    >>> kavsoft.summary(["a.txt", "b.txt"])

A file the loader refuses raises LogError with the message the viewer would show.
"""

import os
import warnings

from ._kavsoft import Channel, LogError, Recording, __version__, language, set_language
from . import _kavsoft

__all__ = ["read_log", "summary", "Recording", "Channel", "LogError", "LogWarning",
           "set_language", "language", "__version__"]


class LogWarning(UserWarning):
    """Something the loader read but the user should know (a sound file left out, no samples)."""


def _path_bytes(path):
    # Bytes reach the loader unchanged, so a name that is not UTF-8 still opens.
    return os.fsencode(path)


def read_log(path):
    """Reads the log at `path` as the viewer does and returns a Recording.

    Raises LogError with the viewer's message when the file is refused; what the viewer would
    only note (a sound file left out) comes as a LogWarning.
    """
    rec = _kavsoft._read_log(_path_bytes(path))
    for w in rec.warnings:
        warnings.warn(w, LogWarning, stacklevel=2)
    return rec


def _to_pandas(self):
    """A DataFrame indexed by time ("Time"), one float32 column per channel (the channel's name).

    The columns are copies: pandas keeps its own blocks. Names that occur twice stay as they are.
    """
    import pandas as pd

    index = pd.DatetimeIndex(self.times, name="Time")
    channels = self.channels
    return pd.DataFrame({i: ch.values for i, ch in enumerate(channels)}, index=index).set_axis(
        [ch.name for ch in channels], axis=1)


Recording.to_pandas = _to_pandas

_SUMMARY_COLUMNS = ["File", "Channel", "Unit", "UnitCode", "First", "Last", "Samples", "Minimum",
                    "Maximum", "Mean", "StdDev", "Percentile95", "EdgesPerHour", "BelowLevel0",
                    "UpToLevel1", "UpToLevel2", "AboveLevel2", "Error"]
_WINDOW_COLUMNS = ["WindowFirst", "WindowLast", "WindowSamples", "WindowHours", "WindowMinimum",
                   "WindowMaximum", "WindowMean", "WindowMedian", "WindowGeometricMean",
                   "WindowGeometricMeanCount", "WindowPercentile95", "WindowTimeWeightedMean",
                   "WindowBelowLevel0", "WindowUpToLevel1", "WindowUpToLevel2", "WindowAboveLevel2"]


def _level_text(level):
    return str(int(level)) if float(level).is_integer() else repr(float(level))


def summary(paths, window=None, levels=()):
    """One row per file and channel of every log in `paths`, as `kavsoft-cli summary` gives them.

    Columns: File, Channel, Unit, UnitCode, First, Last (datetime64), Samples, Minimum, Maximum,
    Mean, StdDev, Percentile95, EdgesPerHour, the shares of the time in the four classes of the
    evaluation levels, BelowLevel0, UpToLevel1 (below level 1), UpToLevel2 (below level 2) and
    AboveLevel2 (at or above level 2) -- a value on a level belongs to the class above it; NaN for
    quantities without levels -- and Error: a file that cannot be read gets one row with its
    message; the others are still evaluated.

    With `window` ("22:00-06:00", the wall clock as stored) every row also carries the long-term
    figures over all nights of that daily window, in columns named Window...: WindowFirst,
    WindowLast, WindowSamples, WindowHours, WindowMinimum, WindowMaximum, WindowMean,
    WindowMedian, WindowGeometricMean, WindowGeometricMeanCount, WindowPercentile95,
    WindowTimeWeightedMean, the four WindowBelowLevel0 ... WindowAboveLevel2 shares of the time,
    and WindowTimeAbove<level>: the seconds strictly above each of the quantity's evaluation levels
    and of `levels` (in the channel's unit).
    """
    import pandas as pd

    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    rows = _kavsoft._summary([_path_bytes(p) for p in paths], window, [float(v) for v in levels])
    columns = list(_SUMMARY_COLUMNS)
    if window is not None:
        above = sorted({level for row in rows for level in row.get("WindowTimeAbove", {})})
        for row in rows:
            for level, seconds in row.pop("WindowTimeAbove", {}).items():
                row["WindowTimeAbove" + _level_text(level)] = seconds
        columns += _WINDOW_COLUMNS + ["WindowTimeAbove" + _level_text(v) for v in above]
    df = pd.DataFrame(rows, columns=columns)
    for col in ("First", "Last") + (("WindowFirst", "WindowLast") if window is not None else ()):
        df[col] = pd.to_datetime(df[col], unit="ms")
    for col in ("Samples",) + (("WindowSamples", "WindowGeometricMeanCount") if window is not None else ()):
        df[col] = df[col].astype("Int64")
    return df
