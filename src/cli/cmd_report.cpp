// kavsoft-cli report: the survey report of one or several logs, or of a survey file, as PDF,
// OpenDocument text or HTML.
#include "cli/arguments.h"
#include "cli/recordingcli.h"

#include "cli/longtermcli.h"

#include "render/report.h"

#include "core/base/filekinds.h"
#include "core/base/filename.h"
#include "core/base/outsidetext.h"
#include "core/gps/kmlexport.h"
#include "core/gps/posdaten.h"
#include "core/ops/preparerecording.h"
#include "core/report/surveyrun.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "core/view/statscache.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace kav::cli {
namespace {

// --window DELAY,DURATION in seconds, the value table's limits.
void ParseWindow(const QCommandLineParser& p, TReportOptions& o) {
    // Without the option o is left untouched, so FixedWindow keeps the value it came with.
    if (!p.isSet(QStringLiteral("window"))) return;
    const QString text = p.value(QStringLiteral("window"));
    const QStringList parts = text.split(u',');
    bool ok1 = false, ok2 = false;
    // "-3,2.9" gives a delay of -3 and a duration of 2.9, a window from -3 s to -0.1 s around the
    // comment. A decimal comma, as in "-3,2,9", makes three parts and is refused, since both flags
    // stay false.
    const double delay = parts.size() == 2 ? parts[0].trimmed().toDouble(&ok1) : 0;
    const double duration = parts.size() == 2 ? parts[1].trimmed().toDouble(&ok2) : 0;
    if (!ok1 || !ok2) throw UsageError{Tr(TextId::CliWindowNotDelayDuration).arg(text)};
    // The range is tested in the positive and then negated, so that NaN fails it too. The limits
    // themselves are allowed.
    if (!(delay >= -100 && delay <= 100 && duration >= 0 && duration <= 100)) throw UsageError{Tr(TextId::CliWindowRange)};
    o.Delay = delay;
    o.Duration = duration;
    o.FixedWindow = true;
}

// --sections LIST: the parts after the title page, by name; the others are left out.
TReportSections Sections(const QCommandLineParser& p) {
    // The absent option returns the defaults of TReportSections; the all-off start below applies
    // only when a list was given.
    if (!p.isSet(QStringLiteral("sections"))) return {};
    TReportSections s;
    // A section added to TReportSections has to be switched off here and named in the table below,
    // or else --sections could not leave it out or ask for it.
    s.Summary = s.Graph = s.Comments = s.Statistics = s.MultiPoint = s.Track = false;
    s.LongTerm = s.HeatMap = s.Comparison = false;
    // The pointers lead into the local s, so the table is good only until s is returned.
    const std::pair<const char*, bool*> names[] = {
        {"summary", &s.Summary},       {"graph", &s.Graph},     {"comments", &s.Comments},
        {"statistics", &s.Statistics}, {"mp", &s.MultiPoint},   {"track", &s.Track},
        {"longterm", &s.LongTerm},     {"heatmap", &s.HeatMap}, {"compare", &s.Comparison}};
    // Empty parts are skipped: "summary,,graph" equals "summary,graph", and an empty list leaves
    // every section off. Spaces around a word are ignored, but its case counts.
    for (const QString& word : p.value(QStringLiteral("sections")).split(u',', Qt::SkipEmptyParts)) {
        bool known = false;
        for (const auto& [name, flag] : names)
            if (word.trimmed() == QLatin1String(name)) *flag = known = true;
        if (!known) throw UsageError{Tr(TextId::CliSectionsUnknown).arg(word)};
    }
    return s;
}

// --calibrated / --calibration-due YYYY-MM-DD.
QDate DateOption(const QCommandLineParser& p, const char* name) {
    const QString option = QString::fromLatin1(name);
    if (!p.isSet(option)) return {};
    const QString text = p.value(option).trimmed();
    // The pattern settles the shape, four, two and two digits with nothing after them, and
    // fromString then settles whether the day exists: 2023-02-30 passes the first and fails the
    // second.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = iso.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!date.isValid()) throw UsageError{Tr(TextId::CliNotADate).arg(option, text)};
    return date;
}

// Collects only what the command line says, with empty texts or invalid dates for absent options.
// ApplyFieldOptions therefore copies field by field, and only those that were set.
TReportInstrument Instrument(const QCommandLineParser& p) {
    TReportInstrument in;
    in.Device = TextOption(p, QStringLiteral("device"));
    in.Serial = TextOption(p, QStringLiteral("serial"));
    in.Uncertainty = TextOption(p, QStringLiteral("uncertainty"));
    in.Calibrated = DateOption(p, "calibrated");
    in.CalibrationDue = DateOption(p, "calibration-due");
    // Catches two contradicting dates that were both given as options. A date that contradicts one
    // from the survey is caught after merging, in ApplyFieldOptions.
    if (in.Calibrated.isValid() && in.CalibrationDue.isValid() && in.CalibrationDue < in.Calibrated)
        throw UsageError{Tr(TextId::CliDueBeforeCalibrated)};
    return in;
}

TReportReference Reference(const QCommandLineParser& p) {
    const QString value = p.value(QStringLiteral("reference"));
    // An empty value, whether the option is absent or given as "", means no reference, the same as
    // "none".
    if (value.isEmpty() || value == u"none") return TReportReference::None;
    if (value == u"eu1999") return TReportReference::Eu1999;
    if (value == u"icnirp2010") return TReportReference::Icnirp2010;
    throw UsageError{Tr(TextId::CliReferenceChoices).arg(value)};
}

TValueKind ValueKind(const QCommandLineParser& p) {
    if (!p.isSet(QStringLiteral("value"))) return TValueKind::Maximum;
    // The index of the word is cast to TValueKind, so the list must keep the order of that enum.
    const QStringList words{QStringLiteral("current"), QStringLiteral("max"), QStringLiteral("avg"), QStringLiteral("min")};
    const qsizetype i = words.indexOf(p.value(QStringLiteral("value")));
    if (i < 0) throw UsageError{Tr(TextId::CliValueNotOneOf).arg(p.value(QStringLiteral("value")), words.join(u'|'))};
    return TValueKind(i);
}

// What the KML export says about the track: points left out, a recording mostly outside the
// track's time. A file that cannot be read is left to the report, which names the fault.
void PrintTrackNotes(const TRecording& rec, const TSurveyRecording& r, Io& io) {
    // Reads the track only to print messages; the report gets nothing from here. The name passed
    // in is the log's, not the track's.
    TPosDaten track(QFileInfo(rec.DocumentFileName).fileName());
    try {
        track.LoadGPX(r.GpxFile);
    } catch (const KavError&) {
        return;
    }
    // Too few points for a time span to compare the recording with, so nothing is printed here.
    if (track.TrackPoints.size() < 2) return;
    for (const QString& note : track.Notes) PrintError(io, note);
    // An empty recording has no first or last time, so 0 is used instead of calling front() or
    // back() on an empty axis.
    const TDateTime start = rec.SampleCount() > 0 ? rec.TimeAxis.front() : 0;
    const TDateTime end = rec.SampleCount() > 0 ? rec.TimeAxis.back() : 0;
    // The report uses the shift given, else the difference the export suggests, rounded as its dialog shows it.
    const double shift = (r.GpxShift ? *r.GpxShift
                                     : std::round(SuggestTimeDifference(track, start, AudioStartTimes(rec)) * 10) / 10) /
                         86400.0;
    const QString warning = TrackOverlapWarning(track, start, end, shift);
    if (!warning.isEmpty()) PrintError(io, r.GpxFile + QStringLiteral(": ") + warning);
}

// The recording a track belongs to: of several, the one whose time it covers most.
std::size_t RecordingOfTrack(const QString& gpx, const std::vector<TSurveyLog>& logs) {
    // With a single recording there is nothing to choose, so the track is not even read.
    if (logs.size() < 2) return 0;
    // The braces matter: written as QString(), the line would declare a function instead of a
    // variable.
    TPosDaten track(QString{});
    try {
        track.LoadGPX(gpx);
    } catch (const KavError&) {
        return 0;  // the report names the fault
    }
    std::size_t best = 0;
    // Starting below 0 lets the first recording win even when the track covers none of it. The
    // strict comparison further down keeps the earlier of equals: shares of 0.2, 0.7 and 0.7
    // choose index 1.
    double bestShare = -1;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const TRecording& rec = *logs[i].Recording;
        // Each recording is tried with its own suggested shift, rounded to a tenth of a second and
        // turned into days: 12.34 s becomes 12.3 s, then 12.3 / 86400.
        const double shift = std::round(SuggestTimeDifference(track, rec.TimeAxis.front(), AudioStartTimes(rec)) * 10) / 10 /
                             86400.0;
        const double share = CoverageOfTrack(track, rec.TimeAxis.front(), rec.TimeAxis.back(), shift).Share;
        if (share > bestShare) best = i, bestShare = share;
    }
    return best;
}

// Made absolute as text: a name that is not UTF-8 keeps its stray bytes.
QString Absolute(const QString& file) {
    // Empty stays empty, since callers use that for "no file"; joined to the current folder it
    // would turn into the folder's own path.
    if (file.isEmpty() || file.startsWith(u'/')) return file;
    // cleanPath resolves "." and ".." in the text: with /home/a as the current folder, "../b.log"
    // becomes "/home/b.log". Recordings and tracks are compared by such texts, so both sides have
    // to come through here.
    return QDir::cleanPath(QDir::currentPath() + u'/' + file);
}

// The fields the command line gives replace the survey's; a new survey starts from the defaults.
void ApplyFieldOptions(const QCommandLineParser& p, const QStringList& logs, TSurvey& s) {
    // True only for options that were given, which is what lets the fields not named keep the
    // survey's values.
    const auto set = [&p](const char* name) { return p.isSet(QString::fromLatin1(name)); };
    // Logs on the command line replace the whole list of recordings; without any, the list of the
    // survey stays.
    if (!logs.isEmpty()) {
        std::vector<TSurveyRecording> recordings;
        for (const QString& log : logs) {
            TSurveyRecording r;
            r.LogFile = Absolute(log);
            // The same log again keeps what the survey knew of it (its places and photos).
            for (const TSurveyRecording& old : s.Recordings)
                if (old.LogFile == r.LogFile) r = old;
            recordings.push_back(std::move(r));
        }
        // Assigned only after the loop, which still searches the old list.
        s.Recordings = std::move(recordings);
    }
    if (set("client")) s.Client = TextOption(p, QStringLiteral("client"));
    if (set("address")) s.Address = TextOption(p, QStringLiteral("address"));
    if (set("consultant")) s.Consultant = TextOption(p, QStringLiteral("consultant"));
    // A page of text, not a book.
    if (set("remarks")) s.Remarks = ReadTextFile(p.value(QStringLiteral("remarks")), 64 * 1024, Tr(TextId::WhatRemarksFile));
    if (set("summary-text"))
        s.SummaryText = ReadTextFile(p.value(QStringLiteral("summary-text")), 64 * 1024, Tr(TextId::WhatSummaryTextFile));
    if (set("recommendations"))
        s.Recommendations = ReadTextFile(p.value(QStringLiteral("recommendations")), 64 * 1024,
                                         Tr(TextId::WhatRecommendationsFile));
    if (set("logo")) s.LogoFile = Absolute(p.value(QStringLiteral("logo")));
    if (set("letterhead")) {
        QStringList lines;
        for (const QString& line : p.values(QStringLiteral("letterhead"))) lines << TextFromArgument(line);
        // Counted before the resize, which would otherwise drop a fifth line without a word. The
        // resize pads with empty lines so that all four indices exist: two lines given leave the
        // last two empty, whatever the survey had there.
        if (lines.size() > 4) throw UsageError{Tr(TextId::CliLetterheadLines)};
        lines.resize(4);
        s.Letterhead = {lines[0], lines[1], lines[2], lines[3]};
    }
    // ParseWindow fills a TReportOptions, while the survey has fields of its own, so the values
    // pass through a temporary and are copied only when the option was given.
    TReportOptions parsed;
    ParseWindow(p, parsed);
    if (set("window")) {
        s.FixedWindow = true;
        s.Delay = parsed.Delay;
        s.Duration = parsed.Duration;
    }
    if (set("value")) s.Kind = ValueKind(p);
    if (set("sections")) s.Sections = Sections(p);
    // Parsed even if no instrument option is set, in which case none of its fields is copied.
    const TReportInstrument in = Instrument(p);
    if (set("device")) s.Instrument.Device = in.Device;
    if (set("serial")) s.Instrument.Serial = in.Serial;
    if (set("uncertainty")) s.Instrument.Uncertainty = in.Uncertainty;
    if (set("calibrated")) s.Instrument.Calibrated = in.Calibrated;
    if (set("calibration-due")) s.Instrument.CalibrationDue = in.CalibrationDue;
    // Checks the merged dates: a survey due on 2024-01-01 with --calibrated 2024-06-01 passes
    // Instrument(), which sees one date only, and is refused here. Equal dates are accepted.
    if (s.Instrument.Calibrated.isValid() && s.Instrument.CalibrationDue.isValid() &&
        s.Instrument.CalibrationDue < s.Instrument.Calibrated)
        throw UsageError{Tr(TextId::CliDueBeforeCalibrated)};
    if (set("reference")) s.Reference = Reference(p);
    if (set("mp")) {
        // Cleared first so that --mp replaces the survey's files instead of adding to them.
        s.MultiPointFiles.clear();
        for (const QString& f : p.values(QStringLiteral("mp"))) s.MultiPointFiles << Absolute(f);
    }
    // The plain switches can only turn something on; a survey that already has edges, white or
    // compare-after set keeps it.
    if (set("edges")) s.Edges = true;
    if (set("white")) s.White = true;
    if (set("photos")) s.PhotoFolder = Absolute(p.value(QStringLiteral("photos")));
    if (set("photo-shift")) {
        bool ok = false;
        const double shift = p.value(QStringLiteral("photo-shift")).toDouble(&ok);
        if (!ok || !std::isfinite(shift) || std::fabs(shift) > 366 * 86400.0)
            throw UsageError{
                Tr(TextId::CliNotANumber).arg(QStringLiteral("photo-shift"), p.value(QStringLiteral("photo-shift")))};
        s.PhotoShift = shift;
    }
    if (set("long-term-window")) {
        const std::optional<DailyWindow> w = ParseDailyWindow(p.value(QStringLiteral("long-term-window")));
        if (!w) throw UsageError{Tr(TextId::CliLongTermWindowInvalid).arg(p.value(QStringLiteral("long-term-window")))};
        s.LongTermWindow = *w;
    }
    if (set("compare")) s.CompareFile = Absolute(p.value(QStringLiteral("compare")));
    if (set("compare-after")) s.CompareAfter = true;
    if (set("compare-align")) {
        const QString align = p.value(QStringLiteral("compare-align"));
        // Compared word for word; anything else, an empty value included, falls through to the
        // usage error.
        if (align == u"start") s.CompareAlignment = CompareAlign::Start;
        else if (align == u"time-of-day") s.CompareAlignment = CompareAlign::TimeOfDay;
        else if (align == u"window") s.CompareAlignment = CompareAlign::Window;
        else throw UsageError{Tr(TextId::CliCompareAlignChoices)};
    }
}

// --photo N=FILE: the place's number (1-based over the report's comments) and the file.
std::vector<std::pair<int, QString>> PhotosByHand(const QCommandLineParser& p) {
    std::vector<std::pair<int, QString>> photos;
    for (const QString& item : p.values(QStringLiteral("photo"))) {
        // Split at the first equals sign only, so a file name may contain more of them:
        // "3=a=b.jpg" means place 3 and the file a=b.jpg.
        const qsizetype eq = item.indexOf(u'=');
        bool ok = false;
        const int n = eq > 0 ? item.left(eq).trimmed().toInt(&ok) : 0;
        // Refuses a missing or leading equals sign, a number that does not parse or is below 1,
        // and an empty file name. Whether comment N exists is known only after the logs are
        // loaded, so RunReport checks that later.
        if (!ok || n < 1 || eq + 1 >= item.size()) throw UsageError{Tr(TextId::CliPhotoNotNumberedFile).arg(item)};
        photos.emplace_back(n, Absolute(item.mid(eq + 1)));
    }
    return photos;
}

// The view options of the command line, for every recording: they replace the survey's view.
void ApplyViewOptionsToAll(const QCommandLineParser& p, std::vector<TSurveyLog>& logs, Io& io) {
    for (TSurveyLog& log : logs) {
        const TRecording& rec = *log.Recording;
        // A copy, because ApplyViewOptions also sets the shown channels. When only --from or --to
        // was given, the copy is put back and the survey's channels survive.
        const std::array<bool, kMaxChannels> shown = log.View.ChannelShown;
        if (p.isSet(QStringLiteral("show")) || p.isSet(QStringLiteral("from")) || p.isSet(QStringLiteral("to"))) {
            if (!ApplyViewOptions(p, rec, log.View, io, false)) throw KavError(QFileInfo(rec.DocumentFileName).fileName());
            if (!p.isSet(QStringLiteral("show"))) log.View.ChannelShown = shown;
        }
        if (p.isSet(QStringLiteral("selected"))) {
            const int selected = ParseIntOption(p, QStringLiteral("selected"), 0);
            // Checked for each recording, since the channel counts may differ: a selection that
            // suits one log can be refused for the next. The value -1 is accepted along with 0 to
            // ChannelCount() - 1.
            if (selected < -1 || selected >= rec.ChannelCount())
                throw KavError(Tr(TextId::SurveyNoSuchChannel)
                                   .arg(QFileInfo(rec.DocumentFileName).fileName())
                                   .arg(selected)
                                   .arg(rec.ChannelCount()));
            log.View.SelectedChannel = selected;
        }
        // Each recording's own ManualTop is the fallback passed to the parser.
        if (p.isSet(QStringLiteral("top")))
            log.View.ManualTop = ParseIntOption(p, QStringLiteral("top"), log.View.ManualTop);
    }
}

// The recording or multi-point file the survey compares with, for the report's options.
void LoadComparison(const TSurvey& s, TReportOptions& o, TRecording& compared, Io& io) {
    if (s.CompareFile.isEmpty()) return;
    // The name decides the kind of comparison. A multi-point file needs one in the report to stand
    // against, so o.MultiPointFiles must be filled before this function is called.
    if (IsMultiPointName(s.CompareFile)) {
        if (o.MultiPointFiles.isEmpty()) throw UsageError{Tr(TextId::CliCompareMultiPoint).arg(s.CompareFile)};
        o.CompareMultiPointFile = s.CompareFile;
        return;
    }
    // The view and the cache are there because LoadForCommand asks for them; both are dropped on
    // return.
    TViewState view;
    const TStatsCache cache;
    LoadForCommand(compared, view, cache, s.CompareFile, kStatisticsWidth, io);
    // The options keep only the address. The caller owns the recording and must keep it alive
    // until the report is written.
    o.CompareRecording = &compared;
    o.CompareFileName = s.CompareFile;
}

// Everything gathers in one TSurvey: read from a file or started empty, overlaid with the options,
// then completed with views, tracks and photos. The report and the saved survey file are both made
// from it, so a change that goes past s into the report options alone is not saved.
int RunReport(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    AddGraphStateOptions(p);
    p.addOption(QCommandLineOption(QStringLiteral("gpx"), QStringLiteral("GPX track"), QStringLiteral("FILE")));
    p.addOption(QCommandLineOption(QStringLiteral("mp"), QStringLiteral("multi-point file"), QStringLiteral("FILE")));
    p.addOption(
        QCommandLineOption(QStringLiteral("window"), QStringLiteral("comment window"), QStringLiteral("DELAY,DURATION")));
    for (const char* name :
         {"client",      "address", "consultant",   "remarks",         "logo",        "value",       "sections",
          "device",      "serial",  "calibrated",   "calibration-due", "uncertainty", "reference",   "photos",
          "photo-shift", "photo",   "summary-text", "recommendations", "survey",      "save-survey", "letterhead"})
        p.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("X")));
    AddReportLongTermOptions(p);
    if (!ParseOrHelp(p, args, ReportCommand(), io)) return ExitOk;
    const QStringList pos = p.positionalArguments();
    const bool fromSurvey = p.isSet(QStringLiteral("survey"));
    // A survey brings its recordings, so OUT stands alone there; otherwise at least one LOG has to
    // come before it.
    if (fromSurvey ? pos.size() != 1 : pos.size() < 2)
        throw UsageError{(fromSurvey ? Tr(TextId::CliSurveyTakesOut) : Tr(TextId::CliReportTakesLogsAndOut))
                             .arg(QString::fromUtf8(ReportCommand().synopsis))};
    // The last argument is the output. If OUT is forgotten, the last LOG lands here, and the
    // extension check below stops it unless it ends like a report.
    const QString out = pos.back();
    const QStringList logs = pos.mid(0, pos.size() - 1);
    if (ReportFormatOf(out) == TReportFormat::Unknown) throw UsageError{Tr(TextId::CliReportExtension).arg(out)};
    // Both are empty when not given, and the code below tests for that instead of isSet.
    const QString surveyFile = p.value(QStringLiteral("survey")), saveSurvey = p.value(QStringLiteral("save-survey"));

    TSurvey s = fromSurvey ? ReadSurveyFile(surveyFile) : TSurvey{};
    ApplyFieldOptions(p, logs, s);
    // Parsed now, although the photos are placed much later, so that a malformed --photo is
    // refused before any log is read.
    const std::vector<std::pair<int, QString>> byHand = PhotosByHand(p);
    if (s.Recordings.empty()) throw KavError(Tr(TextId::SurveyHasNoRecording).arg(DisplayFileName(surveyFile)));
    // The survey file has to stay first: the check of --save-survey below skips the first entry
    // with mid(1), so that a survey can be saved over the file it was read from. Entries for
    // options not given are empty.
    QStringList inputs{surveyFile,
                       s.LogoFile,
                       s.CompareFile,
                       p.value(QStringLiteral("gpx")),
                       p.value(QStringLiteral("remarks")),
                       p.value(QStringLiteral("summary-text")),
                       p.value(QStringLiteral("recommendations"))};
    inputs << s.MultiPointFiles;
    for (const TSurveyRecording& r : s.Recordings) inputs << r.LogFile << r.GpxFile;
    for (const auto& [n, file] : byHand) inputs << file;
    CheckOutput(out, inputs);
    // The report's own path is added, because the report and the survey file are both written in
    // one run.
    if (!saveSurvey.isEmpty()) CheckOutput(saveSurvey, inputs.mid(1) << out);
    if (!s.LogoFile.isEmpty()) {
        // Refused before a long log is read; the report reads it again where it lays out the page.
        TReportLogo logo;
        if (const QString failure = ReadReportLogo(s.LogoFile, logo); !failure.isEmpty()) throw KavError(failure);
    }
    // The survey's language unless the command line chose one; the survey keeps the one used.
    if (!LanguageChosen() && SurveyLanguage(s.Language) >= 0) SetCurrentLanguage(SurveyLanguage(s.Language));
    s.Language = LanguageCode(CurrentLanguage());

    // Entry i belongs to s.Recordings[i], and the loops below rely on the shared index, so neither
    // list may be reordered or filtered on its own.
    std::vector<TSurveyLog> loaded;
    for (TSurveyRecording& r : s.Recordings) {
        QStringList warnings;
        loaded.push_back(LoadSurveyRecording(r, warnings));
        for (const QString& w : warnings) PrintError(io, w);
    }
    // Needs the loaded recordings for their channel counts, and comes before TakeSurveyView so
    // that the survey is handed the views the options produced.
    ApplyViewOptionsToAll(p, loaded, io);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        TakeSurveyView(*loaded[i].Recording, loaded[i].View, s.Recordings[i]);
        SyncPlaces(s.Recordings[i], *loaded[i].Recording);
    }
    if (p.isSet(QStringLiteral("gpx"))) {
        const QString gpx = Absolute(p.value(QStringLiteral("gpx")));
        // The track is taken off the recordings that already name it, so it ends up with just one.
        // Other tracks stay where they are, except that the chosen recording's former one is
        // replaced.
        for (TSurveyRecording& r : s.Recordings)
            if (r.GpxFile == gpx) r.GpxFile.clear();
        s.Recordings[RecordingOfTrack(gpx, loaded)].GpxFile = gpx;
    }
    // Built only now, when the view options have been applied; photo placing and the report use
    // the same views, so both count the comments alike.
    const std::vector<TRecordingView> views = RecordingViews(loaded);

    if (!s.PhotoFolder.isEmpty()) {
        std::vector<TPhotoInfo> photos;
        // The capture details of all photos are gathered first and handed over together, since the
        // placing works on the whole list and the time spans of all places.
        for (const QString& file : PhotosInFolder(s.PhotoFolder)) photos.push_back(ReadPhotoInfo(file));
        // A new folder or shift places the photos anew; a survey's own placing stands.
        PlacePhotosByTime(s, SurveyPlaceSpans(s, views), std::move(photos),
                          p.isSet(QStringLiteral("photos")) || p.isSet(QStringLiteral("photo-shift")));
    }
    // Runs after the placing by time, so a photo put by hand meets places that may already hold
    // photos.
    for (const auto& [n, file] : byHand) {
        int recording = -1, place = -1;
        // N counts the comments across all recordings, so it is translated into a recording and a
        // place within it. A number without a comment ends the run before the report is written.
        if (!PlaceOfNumber(s, views, n, recording, place))
            throw KavError(Tr(TextId::CliPhotoNoSuchComment).arg(n).arg(file));
        PutPhoto(s, file, recording, place);
    }
    // Has to follow both ways of placing, or photos that still get a place would be listed as left
    // out.
    for (const QString& photo : PhotosOutsideReport(s, views)) PrintError(io, Tr(TextId::PhotoOnNoPlace).arg(photo));

    TReportOptions o;
    // Fills the options from the survey, the multi-point files among them, and therefore comes
    // before LoadComparison, which looks at that list.
    SurveyReportInput(s, o);
    o.Graph.showEdges = s.Edges;
    o.Graph.whiteBackground = s.White;
    // Declared at this level because o holds its address until WriteSurveyReport has returned.
    TRecording compared;
    LoadComparison(s, o, compared, io);
    // The messages of this loop go out before the report is written and do not change the exit
    // status.
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const TRecording& rec = *loaded[i].Recording;
        if (!s.Recordings[i].GpxFile.isEmpty()) PrintTrackNotes(rec, s.Recordings[i], io);
        // Written all the same: the consultant decides what a late calibration means for the survey.
        const QString overdue = CalibrationWarning(s.Instrument, rec.TimeAxis.back(),
                                                   QFileInfo(rec.DocumentFileName).fileName());
        if (!overdue.isEmpty()) PrintError(io, overdue);
    }
    // An empty text means success. On failure the function returns before the survey is saved, so
    // a survey file is never written for a report that failed.
    if (const QString error = WriteSurveyReport(SurveyReportRecordings(s, views), o, out); !error.isEmpty()) {
        PrintError(io, error);
        return ExitFailed;
    }
    if (!saveSurvey.isEmpty()) {
        // Any outputs listed by the survey that was read are replaced by the one just written.
        s.Outputs = QStringList{Absolute(out)};
        WriteSurveyFile(s, saveSurvey);
    }
    return ExitOk;
}

}  // namespace

// Built on the first call and then shared. RunReport uses the synopsis from here in its own usage
// errors, so a change to the arguments has to be made in the synopsis as well as in the long text.
const Command& ReportCommand() {
    static const Command c{
        "report", "LOG [LOG...] OUT.pdf|.odt|.html [options] | --survey FILE OUT   the survey report",
        "Usage: kavsoft-cli report LOG... OUT.pdf|OUT.odt|OUT.html [options]\n"
        "       kavsoft-cli report --survey FILE OUT.pdf|OUT.odt|OUT.html [options]\n"
        "Options: [--show LIST] [--from I --to J] [--selected I] [--edges]\n"
        "         [--white] [--top N] [--client TEXT] [--address TEXT] [--consultant TEXT] [--remarks FILE]\n"
        "         [--logo FILE] [--value current|max|avg|min] [--sections LIST] [--gpx FILE]\n"
        "         [--mp FILE]... [--window DELAY,DURATION] [--device TEXT] [--serial TEXT]\n"
        "         [--calibrated YYYY-MM-DD] [--calibration-due YYYY-MM-DD] [--uncertainty TEXT]\n"
        "         [--reference eu1999|icnirp2010|none] [--photos DIR] [--photo-shift SECONDS]\n"
        "         [--photo N=FILE]... [--summary-text FILE] [--recommendations FILE] [--letterhead TEXT]...\n"
        "         [--save-survey FILE] [--long-term-window HH:MM-HH:MM] [--compare FILE] [--compare-after]\n"
        "         [--compare-align start|time-of-day|window]\n"
        "Writes the survey report as an A4 PDF, as an OpenDocument text that a word processor edits or as\n"
        "one HTML file with its pictures inside (by OUT's extension), in the language of --lang: a title\n"
        "page with the client's data, the instrument, the channels and the evaluation levels (the\n"
        "classes of the building-biology guideline values SBM-2015); a summary table with a row per comment in time\n"
        "order (the value of each shown channel as\n"
        "'value-table' gives it, coloured by its evaluation level) and the maximum of each quantity of\n"
        "the multi-point files; the graph of the view; a section per comment (the graph of its window and\n"
        "the shown channels' minimum, maximum, mean and 95th percentile there); the statistics of the\n"
        "shown channels; the charts of the multi-point files and the track of the GPX file.\n"
        "Several LOGs make a chapter each (a room, a night) in their order, the summary over all of them\n"
        "first and the comments numbered on through the chapters. The view options apply to every LOG.\n"
        "OUT is replaced only when the whole report was written.\n"
        "  --show LIST        shown channels: 'all', 'none' or indices such as 0,2,3 (default 0)\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --selected, --edges, --white, --top   the graph's state, as for 'graph'\n"
        "  --client, --address, --consultant TEXT   fields of the title page\n"
        "  --remarks FILE     the remarks of the title page, UTF-8 text (at most 64 KiB)\n"
        "  --logo FILE        an image (PNG, JPEG or SVG) at the top right of the title page, at most\n"
        "                     64 x 25 mm; a file that cannot be read is refused before anything is written\n"
        "  --value KIND       the summary's value: current, max (default), avg or min, as 'value-table'\n"
        "  --sections LIST    the parts after the title page, e.g. summary,graph (default: all of\n"
        "                     summary, graph, comments, statistics, mp, track)\n"
        "  --gpx FILE         adds the track of FILE with a pin per comment; notes on the track and a\n"
        "                     warning when the recording lies mostly outside its time go to standard error\n"
        "  --mp FILE          adds the charts and maxima of a multi-point file (may be repeated)\n"
        "  --device, --serial, --uncertainty TEXT   the measuring instrument on the title page\n"
        "  --calibrated, --calibration-due YYYY-MM-DD   its last calibration and the next one due; a\n"
        "                     recording made after the due date is named in a warning on standard error\n"
        "                     and on the title page\n"
        "  --reference R      adds to the summary each value as a share of a reference level for the\n"
        "                     general public at 50 Hz: eu1999 (Council Recommendation 1999/519/EC,\n"
        "                     100 uT, 5 kV/m), icnirp2010 (200 uT, 5 kV/m) or none (default)\n"
        "  --window D,L       the value window of the summary, from D to D + L seconds (default -3,2.9);\n"
        "                     given, the comment sections show this window too instead of the time from\n"
        "                     each comment to the next (at most 10 minutes)\n"
        "  --long-term-window HH:MM-HH:MM  the nights' window of the long-term figures (default 22:00-06:00);\n"
        "                     a recording over more than a day gets them and its week pictures\n"
        "  --compare FILE     a 'Before / after' section: FILE (a recording, or a multi-point file compared\n"
        "                     with the first --mp) measured before this one, or after it with --compare-after\n"
        "  --compare-align start|time-of-day|window  how the recordings are aligned (default start;\n"
        "                     window: the nights of --long-term-window)\n"
        "  --photos DIR       the JPEG and PNG photos of DIR go to the section of the comment whose time\n"
        "                     window holds their capture time (EXIF DateTimeOriginal, else the file's\n"
        "                     modification time), turned upright; photos of no section are listed on\n"
        "                     standard error\n"
        "  --photo-shift S    seconds added to the cameras' times before they are placed (default 0)\n"
        "  --photo N=FILE     puts FILE in comment N's section (1-based in time order, on through the\n"
        "                     LOGs); may be repeated\n"
        "  --summary-text FILE, --recommendations FILE   the consultant's paragraphs (UTF-8 text, at\n"
        "                     most 64 KiB each) after the sentence the program writes per comment (the\n"
        "                     highest class reached and by which quantity)\n"
        "  --letterhead TEXT  a line of the company's letterhead on the title page (name, address,\n"
        "                     phone, web in this order; may be repeated up to four times); the name\n"
        "                     stands beside the title in every page's header\n"
        "  --survey FILE      reads every field, recording, photo, multi-point file and GPX from a survey\n"
        "                     file instead of LOGs; the options given replace what it says\n"
        "  --save-survey FILE writes a survey file of what this run used, once the report is written:\n"
        "                     JSON with a \"Version\" key, paths relative to its folder, keys it does not\n"
        "                     know kept; 'report --survey FILE OUT' then writes the same report\n"
        "Exit status: 0 success, 1 a file was refused or the report could not be written, 2 wrong usage.\n",
        RunReport};
    return c;
}

}  // namespace kav::cli
