"""The Python module against kavsoft-cli: the same loader must give the same figures and messages.

Run by CTest with PYTHONPATH at build/python and KAVSOFT_CLI naming the built kavsoft-cli.
"""

import gc
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

import kavsoft

EXAMPLES = os.environ.get("KAV_EXAMPLES_DIR", os.path.join(os.path.dirname(__file__), "../../examples"))
DEMO = os.path.join(EXAMPLES, "demo.txt")
CLI = os.environ["KAVSOFT_CLI"]


def cli(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True)


def cli_json(*args):
    r = cli(*args)
    return json.loads(r.stdout)


class TempDir(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, name, text):
        path = os.path.join(os.fsencode(self.dir), os.fsencode(name))
        with open(path, "wb") as f:
            f.write(text.encode("utf-8"))
        return path


class ReadLogMatchesTheCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.info = cli_json("info", DEMO, "--samples")
        cls.rec = kavsoft.read_log(DEMO)

    def test_recording_fields(self):
        rec, info = self.rec, self.info
        self.assertEqual(rec.title, info["Title"])
        self.assertEqual(len(rec), info["SampleCount"])
        self.assertEqual(rec.comments, [(c["SampleIndex"], c["Text"]) for c in info["Comments"]])
        self.assertEqual([i for i, _ in rec.audio_comments], [a["SampleIndex"] for a in info["AudioComments"]])
        self.assertEqual([os.path.basename(f) for _, f in rec.audio_comments],
                         [a["FileName"] for a in info["AudioComments"]])
        self.assertGreater(len(rec.comments), 0)

    def test_times_are_the_stored_wall_clock(self):
        times = self.rec.times
        self.assertEqual(times.dtype, np.dtype("datetime64[ms]"))
        expected = np.array(self.info["TimeAxis"], dtype="datetime64[ms]")
        np.testing.assert_array_equal(times, expected)

    def test_channels_values_and_marks(self):
        self.assertEqual(len(self.rec.channels), len(self.info["Channels"]))
        marked = set()
        for ch, ci in zip(self.rec.channels, self.info["Channels"]):
            with self.subTest(channel=ci["Name"]):
                self.assertEqual((ch.name, ch.display_name, ch.unit, ch.unit_code, ch.color),
                                 (ci["Name"], ci["DisplayName"], ci["UnitText"], ci["UnitCode"], ci["Color"]))
                self.assertEqual(ch.values.dtype, np.float32)
                # The CLI prints each float with the digits that read back the same float.
                np.testing.assert_array_equal(ch.values, np.array(ci["Values"], dtype=np.float32))
                self.assertEqual(ch.event_marks.tolist(), ci["EventMarks"])
                marked.update(ci["EventMarks"])
        self.assertGreater(len(marked), 0)
        self.assertEqual(self.rec.event_marks.tolist(), sorted(marked))


class ValuesShareTheLoadersMemory(unittest.TestCase):
    def test_no_copy_and_the_recording_outlives_the_recording_object(self):
        rec = kavsoft.read_log(DEMO)
        first = rec.channels[0].values
        again = rec.channels[0].values
        self.assertFalse(first.flags.owndata)
        self.assertEqual(first.__array_interface__["data"][0], again.__array_interface__["data"][0])
        self.assertFalse(first.flags.writeable)
        with self.assertRaises(ValueError):
            first[0] = 1.0
        expected = first.copy()
        view = first[10:20]
        del rec, first, again
        gc.collect()
        kavsoft.read_log(DEMO)  # new allocations that would reuse freed memory
        np.testing.assert_array_equal(view, expected[10:20])


class ToPandas(TempDir):
    def test_frame_indexed_by_time_one_column_per_channel(self):
        rec = kavsoft.read_log(DEMO)
        df = rec.to_pandas()
        self.assertEqual(list(df.columns), [ch.name for ch in rec.channels])
        self.assertEqual(df.index.name, "Time")
        np.testing.assert_array_equal(df.index.values.astype("datetime64[ms]"), rec.times)
        for ch in rec.channels:
            np.testing.assert_array_equal(df[ch.name].to_numpy(), ch.values)
            self.assertEqual(df[ch.name].dtype, np.float32)

    def test_channels_of_the_same_name_stay_two_columns(self):
        path = self.write("twice.txt", "BB Date;X;X;User\n17.10.2012 11:40:14,0;1,5;2,5;\n17.10.2012 11:40:14,5;3;4;\n")
        df = kavsoft.read_log(path).to_pandas()
        self.assertEqual(list(df.columns), ["X", "X"])
        np.testing.assert_array_equal(df.to_numpy(), np.array([[1.5, 2.5], [3, 4]], dtype=np.float32))


class Refusals(TempDir):
    # Each file is refused by the loader; the module must raise the message the CLI prints.
    CASES = {
        "no_semicolon.txt": "just text\n",
        "bad_date.txt": "BBB Date;X;Y;Z\n17.10.2012 11:40:14,0;1;2;3;\n32.10.2012 11:40:14,5;1;2;3;\n",
        "bad_time.txt": "BB Date;X;Y;User\n17.10.2012 11:40:14,0;1;2;\n17.10.2012 25:40:14,0;1;2;\n",
    }

    def test_log_error_carries_the_cli_message(self):
        paths = [self.write(name, text) for name, text in self.CASES.items()]
        paths.append(os.path.join(os.fsencode(self.dir), b"missing.txt"))
        for path in paths:
            with self.subTest(path=path):
                with self.assertRaises(kavsoft.LogError) as caught:
                    kavsoft.read_log(path)
                r = cli("info", os.fsdecode(path))
                self.assertEqual(r.returncode, 1)
                self.assertEqual(str(caught.exception), r.stderr.rstrip("\n"))

    def test_a_multi_point_file_is_no_log(self):
        with self.assertRaisesRegex(kavsoft.LogError, "multi-point"):
            kavsoft.read_log(os.path.join(EXAMPLES, "demo.4PM"))

    def test_warnings_come_as_log_warnings(self):
        shutil.copy(DEMO, self.dir)  # without its sound file
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            rec = kavsoft.read_log(os.path.join(self.dir, "demo.txt"))
        self.assertEqual(len(rec), 3600)
        self.assertEqual([w.category for w in caught], [kavsoft.LogWarning])
        self.assertIn("0001.WAV", str(caught[0].message))

    def test_a_name_that_is_not_utf8(self):
        raw = os.path.join(os.fsencode(self.dir), b"d\xe9mo.txt")
        shutil.copy(DEMO, raw)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            rec = kavsoft.read_log(raw)
        self.assertEqual(len(rec), 3600)
        self.assertEqual(os.fsencode(rec.path), raw)


class Summary(TempDir):
    def test_rows_equal_the_cli_summary(self):
        bad = self.write("bad.txt", "just text\n")
        paths = [DEMO, os.fsdecode(bad)]
        df = kavsoft.summary(paths)
        files = cli_json("summary", *paths, "--json")["Files"]
        demo = df[df.File == DEMO]
        channels = files[0]["Channels"]
        self.assertEqual(list(demo.Channel), [c["Name"] for c in channels])
        for (_, row), c in zip(demo.iterrows(), channels):
            with self.subTest(channel=c["Name"]):
                self.assertEqual(row.Unit, c["UnitText"])
                self.assertEqual(row.Samples, files[0]["SampleCount"])
                self.assertEqual(row.First, np.datetime64(files[0]["FirstTime"]))
                self.assertEqual(row.Last, np.datetime64(files[0]["LastTime"]))
                for key in ("Minimum", "Maximum", "Mean", "StdDev", "Percentile95", "EdgesPerHour"):
                    self.assertEqual(row[key], c[key], key)
                bands = [row.BelowLevel0, row.UpToLevel1, row.UpToLevel2, row.AboveLevel2]
                if c["BandShare"] is None:
                    self.assertTrue(np.isnan(bands).all())
                else:
                    self.assertEqual(bands, c["BandShare"])
        failed = df[df.File == paths[1]]
        self.assertEqual(len(failed), 1)
        self.assertEqual(failed.Error.iloc[0], files[1]["Error"])

    def test_window_figures_equal_the_cli_summary(self):
        df = kavsoft.summary([DEMO], window="11:45-12:00", levels=[100, 20.5])
        files = cli_json("summary", DEMO, "--json", "--window", "11:45-12:00", "--levels", "100,20.5")["Files"]
        channels = files[0]["Channels"]
        self.assertEqual(len(df), len(channels))
        for (_, row), c in zip(df.iterrows(), channels):
            w = c["Window"]
            with self.subTest(channel=c["Name"]):
                self.assertEqual(row.WindowFirst, np.datetime64(w["First"]))
                self.assertEqual(row.WindowLast, np.datetime64(w["Last"]))
                for key in ("Samples", "Hours", "Minimum", "Maximum", "Mean", "Median", "GeometricMean",
                            "GeometricMeanCount", "Percentile95", "TimeWeightedMean"):
                    self.assertEqual(row["Window" + key], w[key], key)
                if "ShareByLevel" in w:
                    self.assertEqual([row.WindowBelowLevel0, row.WindowUpToLevel1, row.WindowUpToLevel2,
                                      row.WindowAboveLevel2], w["ShareByLevel"])
                self.assertEqual({k: row["WindowTimeAbove" + k] for k in w["TimeAbove"]}, w["TimeAbove"])
        self.assertIn("WindowTimeAbove20.5", df.columns)
        empty = kavsoft.summary([DEMO], window="01:00-02:00")  # no sample in the window
        self.assertTrue(empty.WindowFirst.isna().all())
        self.assertEqual(empty.WindowSamples.tolist(), [0] * len(empty))
        for bad in ("25:00-06:00", "22:00-22:00", "night"):
            with self.subTest(window=bad), self.assertRaises(ValueError):
                kavsoft.summary([DEMO], window=bad)
        with self.assertRaises(ValueError):
            kavsoft.summary([DEMO], levels=[100])

    def test_one_path_alone_and_no_paths(self):
        self.assertEqual(len(kavsoft.summary(DEMO)), 6)
        self.assertEqual(len(kavsoft.summary([])), 0)


class Language(unittest.TestCase):
    def test_messages_follow_the_chosen_language(self):
        before = kavsoft.language()
        self.addCleanup(kavsoft.set_language, before)
        texts = {}
        for code in ("de", "en"):
            kavsoft.set_language(code)
            with self.assertRaises(kavsoft.LogError) as caught:
                kavsoft.read_log(os.path.join(EXAMPLES, "README.md"))
            texts[code] = str(caught.exception)
            r = cli("info", os.path.join(EXAMPLES, "README.md"), "--lang", code)
            self.assertEqual(texts[code], r.stderr.rstrip("\n"))
        with self.assertRaises(ValueError):
            kavsoft.set_language("it")

    def test_the_modules_own_refusals_follow_the_chosen_language(self):
        before = kavsoft.language()
        self.addCleanup(kavsoft.set_language, before)
        refusals = [
            (kavsoft.LogError, lambda: kavsoft.read_log(os.path.join(EXAMPLES, "demo.4PM")),
             {"en": "a multi-point file", "de": "eine Mehrpunktdatei", "fr": "un fichier multipoint"}),
            (ValueError, lambda: kavsoft.summary([DEMO], window="night"),
             {"en": "is not a daily window", "de": "ist kein Tagesfenster", "es": "no es una ventana diaria"}),
            (ValueError, lambda: kavsoft.summary([DEMO], levels=[100]),
             {"en": "levels need a window", "de": "levels braucht", "fr": "levels demande"}),
            (ValueError, lambda: kavsoft.set_language("it"),
             {"en": "unknown language 'it'", "de": "unbekannte Sprache", "es": "idioma desconocido"}),
        ]
        for error, call, words in refusals:
            for code, text in words.items():
                kavsoft.set_language(code)
                with self.subTest(code=code, text=text):
                    with self.assertRaises(error) as caught:
                        call()
                    self.assertIn(text, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
