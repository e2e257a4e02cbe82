// kavsoft._kavsoft: the program's own log loader and summary for Python. The samples stay where
// the loader put them; NumPy arrays look at them and keep the recording alive.
#include "core/base/filename.h"
#include "core/base/kavtypes.h"
#include "core/base/parallelblocks.h"
#include "core/io/logreader.h"
#include "core/model/audiocomment.h"
#include "core/model/recording.h"
#include "core/ops/preparerecording.h"
#include "core/ops/summary.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "core/view/dailywindow.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace kav::python {
namespace {

using Shared = std::shared_ptr<const TRecording>;

// A Python str from a QString; lone surrogates (the stray bytes of a file name that is not UTF-8)
// become the same code points Python's os.fsdecode gives such bytes.
py::str Str(const QString& s) {
    // A fixed order also keeps a leading U+FEFF as a character; with 0 the decoder would take it
    // for a byte order mark and drop it.
    int order = -1;  // QString holds native (little-endian) UTF-16
    // The length is in bytes, two per UTF-16 unit. The strict error mode would raise on a lone
    // surrogate, and such a file name could not be shown at all.
    PyObject* o = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(s.utf16()), Py_ssize_t(s.size()) * 2, "surrogatepass",
                                        &order);
    // A null result means that Python's own error is already set; the throw hands that error on
    // unchanged.
    if (!o) throw py::error_already_set();
    // The decoder returns a new reference, so it is taken over; borrowing it would leak one string
    // per call.
    return py::reinterpret_steal<py::str>(o);
}

// The length goes along because a string_view need not end in a NUL byte.
py::str Str(std::string_view utf8) { return py::str(utf8.data(), utf8.size()); }

// A message as Python shows it: lines joined by '\n', not the CR LF the message table uses.
py::str Message(QString m) {
    // Replaced while still a QString, so that Str is the single way to Python and stray file name
    // bytes survive in messages too.
    m.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return Str(m);
}

// Paths arrive as bytes, not str, so that a name that is not UTF-8 reaches the loader's own
// decoding unchanged.
QString PathFromBytes(const py::bytes& path) { return FileNameFromBytes(QByteArray::fromStdString(std::string(path))); }

// A read-only array over n elements the recording owns; the capsule holds the recording.
template <typename T>
py::array SharedArray(const Shared& rec, const T* data, std::size_t n) {
    // The capsule owns a heap copy of the shared pointer and becomes the array's base. Python may
    // therefore drop the Recording and the Channel first: the samples go only when the last array
    // over them goes. Without a base pybind11 would copy the data.
    py::capsule base(new Shared(rec), [](void* p) { delete static_cast<Shared*>(p); });
    py::array a(py::dtype::of<T>(), {py::ssize_t(n)}, {py::ssize_t(sizeof(T))}, data, base);
    // An array with a foreign base is created writeable. The flag is cleared because the recording
    // is shared as const, and a write from Python would change it for every other holder.
    py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return a;
}

// The time stamps as milliseconds since 1970-01-01 of the wall clock as stored, rounded as the
// date-time texts round them (a negative day counts its time of day forwards from midnight).
std::int64_t WallClockMilliseconds(TDateTime t) {
    // Whole days and time of day are handled apart: 25569.5 gives day 25569 and 43200000 ms, and
    // day 25569 is the epoch, so the result is 43200000, noon on 1970-01-01. For a negative stamp
    // the fraction counts by its size: -1.25 is day -1 (1899-12-29) at 06:00.
    constexpr std::int64_t kMsPerDay = 86400000;
    constexpr std::int64_t kUnixEpochDay = 25569;  // 1970-01-01 in days since 1899-12-30
    // NumPy reads the smallest int64 as NaT. The bound also keeps the casts and the product in
    // range: 1e8 days are 8.64e15 ms, far below the int64 limit of about 9.2e18.
    if (!std::isfinite(t) || std::fabs(t) > 1e8) return std::numeric_limits<std::int64_t>::min();  // NaT
    const double days = std::trunc(t);
    std::int64_t ms = std::llround(std::fabs(t - days) * double(kMsPerDay));
    std::int64_t day = std::int64_t(days);
    // Rounding can fill up the day: 1.9999999999 has a fraction of 86399999.99 ms, which rounds to
    // 86400000 and must become day 2 at 0 ms.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += t >= 0 ? 1 : -1;
    }
    return (day - kUnixEpochDay) * kMsPerDay + ms;
}

// Turns one byte per sample into the ascending indices of the nonzero ones: 0, 1, 0, 1 gives 1 and
// 3. No marks give an empty array, not None.
py::array MarkIndices(const ByteVec& marks) {
    std::vector<std::int64_t> idx;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) idx.push_back(std::int64_t(i));
    // No base is passed, so NumPy gets its own copy and the local vector may go.
    return py::array_t<std::int64_t>(py::ssize_t(idx.size()), idx.data());
}

// A channel is the shared recording plus a position in it, so it stays usable after Python has
// dropped the Recording it came from. K() does not check the index; it holds because the
// "channels" property makes indices from 0 to ChannelCount() - 1 and the recording is const.
struct Channel {
    Shared rec;
    int index = 0;
    const TKanal& K() const { return *rec->Channels[std::size_t(index)]; }
};

// What Python holds as a loaded log. The recording is const from here on, which the arrays over
// its memory rely on. `times` starts as a null object, and that is how its getter knows that the
// axis has still to be built.
struct Recording {
    Shared rec;
    std::vector<std::string> warnings;
    py::object times;  // made on first use
};

// The mask drops what lies above the low 24 bits, and the padding keeps six digits: 0xFF becomes
// "#0000ff".
QString ColorText(TColorRGB c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QChar(u'0')); }

// Decodes the path while the interpreter lock is held, loads and prepares without it, then turns
// the outcome into a Recording or a KavError. The exception translator of the module makes a
// LogError of the latter.
Recording ReadLog(const py::bytes& pathBytes) {
    const QString path = PathFromBytes(pathBytes);
    auto rec = std::make_shared<TRecording>();
    LoadResult r;
    {
        // Loading runs on the process's threads and touches no Python object.
        py::gil_scoped_release unlocked;
        // The result and the recording are declared outside the block because they are needed
        // after the lock is back. The lock is taken again when the block is left, also by an
        // exception.
        r = LoadFile(*rec, path);
        if (r.outcome == LoadOutcome::Loaded) {
            // As the commands load a file: the first view's statistics choose the criteria.
            TViewState view;
            // The view and the cache are dropped with the block; only what the preparation leaves
            // in the recording is kept.
            const TStatsCache cache;
            PrepareRecording(*rec, view, cache, ShownChannels{}, kStatisticsWidth);
        }
    }
    // Only a loaded file goes on. An invalid one brings the loader's message; for the other two
    // the message is made here, with the path in front.
    switch (r.outcome) {
    case LoadOutcome::Loaded: break;
    case LoadOutcome::InvalidFile: throw KavError(r.message);
    case LoadOutcome::MultiPoint: throw KavError(path + QStringLiteral(": ") + Tr(TextId::SummaryMultiPointFile));
    case LoadOutcome::Document: throw KavError(path + QStringLiteral(": ") + Tr(TextId::SummaryDocument));
    }
    Recording out;
    // The conversion to a pointer to const ends the time in which the samples may change; it must
    // come after PrepareRecording.
    out.rec = std::move(rec);
    for (const QString& w : r.warnings) {
        QString m = w;
        m.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out.warnings.push_back(m.toStdString());
    }
    return out;
}

// Gives one dict per channel of each readable file and a single short one for a file that failed,
// so one bad file does not cost the others their rows. A window text that cannot be parsed, or
// levels without a window, raise ValueError before any file is read.
py::list Summary(const std::vector<py::bytes>& pathBytes, const std::optional<std::string>& windowText,
                 const std::vector<double>& levels) {
    // All Python objects are turned into C++ values up here, since the work below runs without the
    // interpreter lock.
    QStringList paths;
    for (const py::bytes& p : pathBytes) paths << PathFromBytes(p);
    std::optional<DailyWindowOptions> window;
    if (windowText) {
        const std::optional<DailyWindow> w = ParseDailyWindow(QString::fromStdString(*windowText));
        if (!w)
            throw py::value_error(Tr(TextId::PythonWindowNotDaily).arg(QString::fromStdString(*windowText)).toStdString());
        window.emplace();
        window->Window = *w;
        // The rows read only the figures over the whole window, so none are asked for night by
        // night.
        window->PerNight = false;
        window->Levels = levels;
    } else if (!levels.empty()) {
        throw py::value_error(Tr(TextId::PythonLevelsNeedWindow).toStdString());
    }
    std::vector<FileSummary> files;
    {
        py::gil_scoped_release unlocked;
        // The pointer to the options stays valid because `window` outlives the call; null means
        // that no window was asked for.
        files = SummariseFiles(paths, kStatisticsWidth, ThreadBudget(), {}, window ? &*window : nullptr);
    }
    // Stands in for figures that could not be computed, so that the keys are present in each
    // channel row and the columns stay numeric.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto ms = [](TDateTime t) { return WallClockMilliseconds(t); };
    py::list rows;
    for (const FileSummary& f : files) {
        // A failed file has just these two keys; a caller must not expect "Channel" or the figures
        // in such a row.
        if (!f.Error.isEmpty()) {
            py::dict row;
            row["File"] = Str(f.FileName);
            row["Error"] = Message(f.Error);
            rows.append(row);
            continue;
        }
        for (const ChannelSummary& c : f.Channels) {
            py::dict row;
            row["File"] = Str(f.FileName);
            row["Channel"] = Str(c.Name);
            row["Unit"] = Str(c.UnitText);
            row["UnitCode"] = std::string(1, c.UnitCode);
            // Times leave as integers in milliseconds on the scale of Recording.times, so the
            // smallest int64 means no valid time here too.
            row["First"] = ms(f.FirstTime);
            row["Last"] = ms(f.LastTime);
            row["Samples"] = f.SampleCount;
            row["Minimum"] = c.StatsValid ? c.Minimum : nan;
            row["Maximum"] = c.StatsValid ? c.Maximum : nan;
            row["Mean"] = c.StatsValid ? c.Mean : nan;
            row["StdDev"] = c.StatsValid ? c.StdDev : nan;
            row["Percentile95"] = c.StatsValid ? c.Percentile95 : nan;
            row["EdgesPerHour"] = c.StatsValid ? c.EdgesPerHour : nan;
            // The order must match that of BandShare and ShareByLevel, which are read by the same
            // index; the names serve again below with "Window" in front.
            const char* bands[] = {"BelowLevel0", "UpToLevel1", "UpToLevel2", "AboveLevel2"};
            for (std::size_t k = 0; k < 4; ++k) row[bands[k]] = c.HasBands ? c.BandShare[k] : nan;
            // Here "Error" concerns the statistics of one channel; the row keeps its other keys,
            // unlike that of a failed file.
            if (!c.StatsError.isEmpty()) row["Error"] = Message(c.StatsError);
            if (c.HasWindow) {
                // The figures over every night of the window, in the columns of the CSV.
                const LongTermFigures& w = c.Window;
                // Without a sample in the window there is no first or last time, and None says so;
                // converting the unset times would give a date that looks real.
                const bool any = w.Samples > 0;
                row["WindowFirst"] = any ? py::object(py::int_(ms(w.First))) : py::none();
                row["WindowLast"] = any ? py::object(py::int_(ms(w.Last))) : py::none();
                row["WindowSamples"] = w.Samples;
                row["WindowHours"] = w.Hours();
                row["WindowMinimum"] = w.Minimum;
                row["WindowMaximum"] = w.Maximum;
                row["WindowMean"] = w.Mean;
                row["WindowMedian"] = w.Median;
                row["WindowGeometricMean"] = w.GeometricMean;
                row["WindowGeometricMeanCount"] = w.GeometricMeanCount;
                row["WindowPercentile95"] = w.Percentile95;
                row["WindowTimeWeightedMean"] = w.TimeWeightedMean;
                for (std::size_t k = 0; k < 4; ++k)
                    row[(std::string("Window") + bands[k]).c_str()] = w.HasLevels ? w.ShareByLevel[k] : nan;
                py::dict above;
                // Levels and times are paired by position up to the shorter list. The level itself
                // is the key, so equal levels share one entry and the last one's time stays.
                for (std::size_t j = 0; j < w.Levels.size() && j < w.TimeAbove.size(); ++j)
                    above[py::float_(w.Levels[j])] = w.TimeAbove[j];
                row["WindowTimeAbove"] = above;
            }
            rows.append(row);
        }
    }
    return rows;
}

}  // namespace
}  // namespace kav::python

PYBIND11_MODULE(_kavsoft, m) {
    using namespace kav;
    using namespace kav::python;
    m.doc() = "The field analyser's logs read by KAVsoft's own loader.";

    // Messages in the language the program would choose at start-up (the locale).
    ChooseLanguage({});

    // Static, because the translator below has to be a plain function without captures and still
    // needs the exception type.
    static py::exception<KavError> logError(m, "LogError", PyExc_Exception);
    // pybind11 calls this for C++ exceptions that leave a bound function. What is not a KavError
    // escapes the inner try and goes to the next translator.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const KavError& e) {
            py::object msg = Message(e.message());
            // The text is set as a Python object made by Message, so lone surrogates of a file
            // name reach the caller intact.
            PyErr_SetObject(logError.ptr(), msg.ptr());
        }
    });

    // No constructor is bound, so Python gets channels only from a Recording, with an index that
    // is in range.
    py::class_<Channel>(m, "Channel", "One measured quantity of a recording.")
        .def_property_readonly("name", [](const Channel& c) { return Str(c.K().Name); })
        .def_property_readonly("display_name", [](const Channel& c) { return Str(c.K().DisplayName()); })
        .def_property_readonly("unit", [](const Channel& c) { return Str(c.K().UnitText); })
        .def_property_readonly("unit_code", [](const Channel& c) { return std::string(1, c.K().UnitCode); })
        .def_property_readonly("color", [](const Channel& c) { return Str(ColorText(c.K().Color)); })
        .def_property_readonly(
            "values",
            [](const Channel& c) {
                // Each access makes a new array object, but all of them look at the same samples.
                const FloatVec& v = c.K().Values();
                return SharedArray(c.rec, v.data(), v.size());
            },
            "The samples as float32, read-only, in the loader's own memory.")
        .def_property_readonly(
            "event_marks", [](const Channel& c) { return MarkIndices(c.K().EventMarks()); },
            "Indices of the samples the device flagged.")
        .def("__len__", [](const Channel& c) { return c.K().SampleCount(); })
        .def("__repr__", [](const Channel& c) {
            return py::str("<kavsoft.Channel {!r} [{}], {} samples>")
                .format(Str(c.K().Name), Str(c.K().UnitText), c.K().SampleCount());
        });

    // No constructor here either: a Recording comes from _read_log, so its pointer is set.
    py::class_<Recording>(m, "Recording", "A log as the viewer loads it.")
        .def_property_readonly("path", [](const Recording& r) { return Str(r.rec->DocumentFileName); })
        .def_property_readonly("title", [](const Recording& r) { return Str(r.rec->Title); })
        .def_property_readonly(
            "times",
            [](Recording& r) {
                // Built once and then handed out again, so repeated access costs nothing and
                // yields the same object.
                if (!r.times) {
                    const DoubleVec& t = r.rec->TimeAxis;
                    py::array_t<std::int64_t> ms(py::ssize_t(t.size()));
                    std::int64_t* out = ms.mutable_data();
                    for (std::size_t i = 0; i < t.size(); ++i) out[i] = WallClockMilliseconds(t[i]);
                    // Cleared before the view is made, because a view takes over the read-only
                    // state of its base; the cached axis could otherwise be changed by one user
                    // for all.
                    py::detail::array_proxy(ms.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
                    // Both types are 8 bytes wide, so the view only renames the integers, and the
                    // smallest int64 shows as NaT.
                    r.times = ms.attr("view")("datetime64[ms]");
                }
                return r.times;
            },
            "One datetime64[ms] per sample: the analyser's wall clock as stored, no zone.")
        .def_property_readonly("channels",
                               [](const Recording& r) {
                                   py::list l;
                                   // Every Channel takes its own share of the recording.
                                   for (int i = 0; i < r.rec->ChannelCount(); ++i) l.append(Channel{r.rec, i});
                                   return l;
                               })
        .def_property_readonly(
            "comments",
            [](const Recording& r) {
                py::list l;
                for (const TCommentList::Item k : r.rec->Comments)
                    if (!k.IsEmpty()) l.append(py::make_tuple(k.SampleIndex, Str(k.Utf8)));
                return l;
            },
            "(sample index, text) of every comment, in list order.")
        .def_property_readonly(
            "audio_comments",
            [](const Recording& r) {
                py::list l;
                for (const auto& a : r.rec->AudioComments) l.append(py::make_tuple(a->SampleIndex, Str(a->FileName)));
                return l;
            },
            "(sample index, sound file) of every spoken note.")
        .def_property_readonly(
            "event_marks",
            [](const Recording& r) {
                // The device flags a sample on every channel; a channel operation may clear one.
                ByteVec any(std::size_t(r.rec->SampleCount()), 0);
                // A sample counts as flagged when at least one channel still has its mark. The
                // second bound keeps a longer mark vector from writing past the end; a shorter one
                // leaves the rest unmarked.
                for (const auto& ch : r.rec->Channels) {
                    const ByteVec& m = ch->EventMarks();
                    for (std::size_t i = 0; i < m.size() && i < any.size(); ++i) any[i] |= m[i];
                }
                return MarkIndices(any);
            },
            "Indices of the samples the device flagged.")
        .def_property_readonly("warnings", [](const Recording& r) { return r.warnings; })
        .def("__len__", [](const Recording& r) { return r.rec->SampleCount(); })
        .def("__repr__", [](const Recording& r) {
            return py::str("<kavsoft.Recording {!r}: {} channels, {} samples>")
                .format(Str(r.rec->DocumentFileName), r.rec->ChannelCount(), r.rec->SampleCount());
        });

    m.def("_read_log", &ReadLog, py::arg("path"));
    // No argument has a default: the caller passes None for no window and an empty list for no
    // levels.
    m.def("_summary", &Summary, py::arg("paths"), py::arg("window"), py::arg("levels"));
    m.def(
        "set_language",
        [](const std::string& code) {
            // The position in the list is the language number, so the order must not change. The
            // match is exact: "DE" gives -1 and a ValueError.
            const int lang = QStringList{"de", "en", "fr", "es"}.indexOf(QString::fromStdString(code));
            if (lang < 0)
                throw py::value_error(Tr(TextId::CliUnknownLanguage).arg(QString::fromStdString(code)).toStdString());
            SetCurrentLanguage(lang);
        },
        py::arg("code"), "The language of the messages: 'de', 'en', 'fr' or 'es'.");
    m.def("language", [] { return LanguageCode(CurrentLanguage()).toStdString(); });
    m.attr("__version__") = std::to_string(KAV_VERSION_NUMBER);
}
