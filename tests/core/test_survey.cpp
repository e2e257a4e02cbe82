// A survey as one case: its file (every field back, paths relative, unknown keys kept, generous
// reading, clear refusals), the photos' capture times and places, the places found again by their
// comments, and the program's sentence per place.
#include "core/report/survey.h"

#include "core/base/atomicfile.h"
#include "core/model/datetime.h"
#include "core/report/photos.h"
#include "core/report/surveyrun.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "tests/common/photos.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

using namespace kav;


namespace {

// Compared as text, for readable failures.
std::string S(const QString& s) { return s.toStdString(); }
// Joins a list into one line, so a check on order and content is a single literal and an empty
// list compares as "". "b, a" and "a, b" give different text, so order counts.
std::string L(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

// The date is fixed at 17 October 2012, so times in these tests differ by their clock time alone
// and can be compared or subtracted directly. The result counts in days: a second is 1/86400, and
// a tolerance of 1e-9 is a little under 0.1 ms.
TDateTime At(int hour, int minute, int second, int msec = 0) {
    DateTimeParts p;
    p.year = 2012, p.month = 10, p.day = 17, p.hour = hour, p.minute = minute, p.second = second, p.msec = msec;
    return EncodeDateTime(p);
}

// A recording and the view of it.
struct Log {
    TRecording rec;
    TViewState view;
    // The result points into this Log instead of holding a copy. The Log must outlive it and stay
    // where it is, and a later change to `rec` or `view` shows through a TRecordingView taken
    // earlier; the last test here relies on that.
    TRecordingView Of() const { return {&rec, &view}; }
};

// `samples` samples a second apart from 11:40:00; X (nT), E (V/m) and body voltage (mV) shown.
void Fill(Log& log, int samples, TDateTime start = At(11, 40, 0)) {
    TRecording& rec = log.rec;
    // Clears first, so that channels pushed below are the recording's first ones and their
    // positions match the ChannelShown indexes.
    rec.ClearRecording();
    rec.TimeAxis.resize(std::size_t(samples));
    // Times are computed from the index instead of adding a second each round, so rounding does
    // not pile up. Sample 60 from 11:40:00 lies at 11:41:00, and 600 samples end at 11:49:59, not
    // 11:50:00.
    for (int i = 0; i < samples; ++i) rec.TimeAxis[std::size_t(i)] = start + i / 86400.0;
    int k = 0;
    for (char code : {'B', 'E', 'U'}) {
        auto ch = std::make_unique<TKanal>(QString(QLatin1Char(code)), code);
        ch->SetSampleCount(samples);
        // `k` runs along with the push order, so flag 0 belongs to B, 1 to E and 2 to U.
        log.view.ChannelShown[std::size_t(k++)] = true;
        rec.Channels.push_back(std::move(ch));
    }
    // One entry without text at sample 0. It makes no place: a test that then adds two comments
    // gets two places from SyncPlaces.
    rec.Comments = {{QString(), 0}};
    log.view.ViewFrom = 0;
    // The view's end is inclusive, hence the last index and not the count. With 600 samples a
    // place running to the view's end stops at 11:49:59.
    log.view.ViewTo = samples - 1;
}

// A survey with every field set, paths below `dir`.
TSurvey FullSurvey(const QString& dir) {
    // Fields get values that can be told from an unset one, because a field lost on writing or
    // reading would otherwise come back as its default and the comparison would still pass.
    // Duration is 1.5, for example, where the default is 2.9.
    TSurvey s;
    s.Client = QStringLiteral("Familie Müller");
    s.Address = QStringLiteral("Lindenweg 3\n79100 Freiburg");
    s.Consultant = QStringLiteral("Anna Berger");
    s.Remarks = QStringLiteral("Fenster geschlossen.");
    s.SummaryText = QStringLiteral("Das Schlafzimmer ist belastet.");
    s.Recommendations = QStringLiteral("Netzfreischalter einbauen.\nBett abrücken.");
    s.LogoFile = dir + QStringLiteral("/logo.png");
    s.Letterhead = {QStringLiteral("Berger Baubiologie"), QStringLiteral("Hauptstr. 1"), QStringLiteral("0761 123"),
                    QStringLiteral("berger.example")};
    s.Instrument.Device = QStringLiteral("KAV-3D");
    s.Instrument.Serial = QStringLiteral("SN 42");
    s.Instrument.Calibrated = QDate(2012, 1, 10);
    s.Instrument.CalibrationDue = QDate(2014, 1, 10);
    s.Instrument.Uncertainty = QStringLiteral("± 5 %");
    s.Language = QStringLiteral("de");
    s.Reference = TReportReference::Icnirp2010;
    s.Sections.Statistics = false;
    s.Kind = TValueKind::Average;
    s.FixedWindow = true;
    s.Delay = -2.5;
    s.Duration = 1.5;
    s.Edges = true;
    s.White = true;
    // The window runs over midnight, its end earlier in the day than its start, so the round trip
    // has to keep the order of the two times. The dereference needs a text that ParseDailyWindow
    // accepts.
    s.LongTermWindow = *ParseDailyWindow(u"23:30-05:45");
    s.CompareFile = dir + QStringLiteral("/before.txt");
    s.CompareAfter = true;
    s.CompareAlignment = CompareAlign::TimeOfDay;
    TSurveyRecording walk;
    walk.LogFile = dir + QStringLiteral("/logs/walk.txt");
    walk.GpxFile = dir + QStringLiteral("/walk.gpx");
    walk.GpxShift = 3600;
    walk.ViewFrom = 10;
    walk.ViewTo = 200;
    // Shown is optional: a list names the channels to show, while an unset one means the file said
    // nothing. This recording has the list, `night` below leaves it unset, so both states pass
    // through the file.
    walk.Shown = std::vector<int>{0, 2};
    walk.Selected = 2;
    walk.ManualTop = 500;
    TSurveyPlace bed;
    // The half second makes sure that times are stored finer than whole seconds; it appears in the
    // file as "11:41:02.500".
    bed.Time = At(11, 41, 2, 500);
    bed.Number = 1;
    bed.Comment = QStringLiteral("Bett");
    bed.Description = QStringLiteral("Schlafzimmer, Bett");
    // Two kinds of photo in one list: one below `dir`, whose path can be written relative, and one
    // outside it that was put there by hand. Path and ByHand flag both have to survive.
    bed.Photos = {{dir + QStringLiteral("/photos/bett.jpg"), false, {}}, {QStringLiteral("/elsewhere/hand.jpg"), true, {}}};
    walk.Places.push_back(bed);
    // A recording with nothing but its log file, so that empty place lists and unset optional
    // values are written and read back too.
    TSurveyRecording night;
    night.LogFile = dir + QStringLiteral("/night.txt");
    s.Recordings = {walk, night};
    s.MultiPointFiles = {dir + QStringLiteral("/bett.9PM")};
    s.PhotoFolder = dir + QStringLiteral("/photos");
    s.PhotoShift = -75.5;
    s.Unplaced = {{dir + QStringLiteral("/photos/flur.jpg"), false, {}}};
    s.Outputs = {dir + QStringLiteral("/out/report.pdf")};
    return s;
}

// The ASSERT lines leave this helper, not the calling test. They stand before the loops because
// those run over the sizes of `a` and index `b` with the same numbers; lists of different length
// would otherwise be read past the end.
void ExpectSame(const TSurvey& a, const TSurvey& b) {
    EXPECT_EQ(a.Client, b.Client);
    EXPECT_EQ(a.Address, b.Address);
    EXPECT_EQ(a.Consultant, b.Consultant);
    EXPECT_EQ(a.Remarks, b.Remarks);
    EXPECT_EQ(a.SummaryText, b.SummaryText);
    EXPECT_EQ(a.Recommendations, b.Recommendations);
    EXPECT_EQ(a.LogoFile, b.LogoFile);
    EXPECT_EQ(a.Letterhead.Lines(), b.Letterhead.Lines());
    EXPECT_EQ(a.Instrument.Device, b.Instrument.Device);
    EXPECT_EQ(a.Instrument.Serial, b.Instrument.Serial);
    EXPECT_EQ(a.Instrument.Calibrated, b.Instrument.Calibrated);
    EXPECT_EQ(a.Instrument.CalibrationDue, b.Instrument.CalibrationDue);
    EXPECT_EQ(a.Instrument.Uncertainty, b.Instrument.Uncertainty);
    EXPECT_EQ(a.Language, b.Language);
    EXPECT_EQ(a.Reference, b.Reference);
    EXPECT_EQ(a.Sections.Summary, b.Sections.Summary);
    EXPECT_EQ(a.Sections.Statistics, b.Sections.Statistics);
    EXPECT_EQ(a.Sections.Track, b.Sections.Track);
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.FixedWindow, b.FixedWindow);
    EXPECT_EQ(a.Delay, b.Delay);
    EXPECT_EQ(a.Duration, b.Duration);
    EXPECT_EQ(a.Edges, b.Edges);
    EXPECT_EQ(a.White, b.White);
    // Windows are compared through their text form, which also puts readable times into a failure
    // message.
    EXPECT_EQ(DailyWindowText(a.LongTermWindow), DailyWindowText(b.LongTermWindow));
    EXPECT_EQ(a.CompareFile, b.CompareFile);
    EXPECT_EQ(a.CompareAfter, b.CompareAfter);
    EXPECT_EQ(a.CompareAlignment, b.CompareAlignment);
    ASSERT_EQ(a.Recordings.size(), b.Recordings.size());
    for (std::size_t i = 0; i < a.Recordings.size(); ++i) {
        const TSurveyRecording &x = a.Recordings[i], &y = b.Recordings[i];
        EXPECT_EQ(x.LogFile, y.LogFile);
        EXPECT_EQ(x.GpxFile, y.GpxFile);
        EXPECT_EQ(x.GpxShift, y.GpxShift);
        EXPECT_EQ(x.ViewFrom, y.ViewFrom);
        EXPECT_EQ(x.ViewTo, y.ViewTo);
        EXPECT_EQ(x.Shown, y.Shown);
        EXPECT_EQ(x.Selected, y.Selected);
        EXPECT_EQ(x.ManualTop, y.ManualTop);
        ASSERT_EQ(x.Places.size(), y.Places.size());
        for (std::size_t p = 0; p < x.Places.size(); ++p) {
            // The tolerance is 0.1 ms expressed in days. The file keeps whole milliseconds, so a
            // time off by a single one still fails, while rounding in the floating-point day count
            // passes.
            EXPECT_NEAR(x.Places[p].Time, y.Places[p].Time, 0.0001 / 86400);
            EXPECT_EQ(x.Places[p].Number, y.Places[p].Number);
            EXPECT_EQ(x.Places[p].Comment, y.Places[p].Comment);
            EXPECT_EQ(x.Places[p].Description, y.Places[p].Description);
            ASSERT_EQ(x.Places[p].Photos.size(), y.Places[p].Photos.size());
            for (std::size_t f = 0; f < x.Places[p].Photos.size(); ++f) {
                EXPECT_EQ(x.Places[p].Photos[f].File, y.Places[p].Photos[f].File);
                EXPECT_EQ(x.Places[p].Photos[f].ByHand, y.Places[p].Photos[f].ByHand);
            }
        }
    }
    EXPECT_EQ(a.MultiPointFiles, b.MultiPointFiles);
    EXPECT_EQ(a.PhotoFolder, b.PhotoFolder);
    EXPECT_EQ(a.PhotoShift, b.PhotoShift);
    ASSERT_EQ(a.Unplaced.size(), b.Unplaced.size());
    for (std::size_t f = 0; f < a.Unplaced.size(); ++f) EXPECT_EQ(a.Unplaced[f].File, b.Unplaced[f].File);
    EXPECT_EQ(a.Outputs, b.Outputs);
}

// Gives the message of the refusal, or "(read)" when the text was accepted. That marker does not
// begin with the file name "s.kavsurvey: ", so the caller's check fails for a text that should
// have been refused. "/s" is the folder that relative paths would be resolved against.
QString Refusal(const QByteArray& json) {
    try {
        ParseSurvey(json, QStringLiteral("/s"), QStringLiteral("s.kavsurvey"));
    } catch (const KavError& e) {
        return e.message();
    }
    return QStringLiteral("(read)");
}

}  // namespace

TEST(SurveyFile, EveryFieldComesBackWithPathsRelativeToTheFilesFolder) {
    QTemporaryDir dir;
    const TSurvey s = FullSurvey(dir.path());
    const QString file = dir.filePath(QStringLiteral("case.kavsurvey"));
    WriteSurveyFile(s, file);
    ExpectSame(ReadSurveyFile(file), s);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray json = f.readAll();
    // The folder's path must not occur anywhere in the text, whichever field it came from. One
    // absolute path left behind would tie the survey to this place and break it once the folder is
    // moved.
    EXPECT_FALSE(json.contains(dir.path().toUtf8())) << json.constData();
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o.value(QStringLiteral("Version")).toInt(), kSurveyVersion);
    EXPECT_EQ(o[QStringLiteral("Recordings")][0][QStringLiteral("Log")].toString(), QStringLiteral("logs/walk.txt"));
    EXPECT_EQ(o[QStringLiteral("Recordings")][0][QStringLiteral("Places")][0][QStringLiteral("Time")].toString(),
              QStringLiteral("2012-10-17T11:41:02.500"));

    // The folder moved with its files: the survey still finds them there.
    const QString moved = dir.filePath(QStringLiteral("moved"));
    // Only the survey file is copied. Neither folder holds a night.txt, so this also shows that
    // reading resolves paths without asking for the files to exist: "night.txt" turns into a path
    // below `moved`.
    ASSERT_TRUE(QDir().mkpath(moved));
    ASSERT_TRUE(QFile::copy(file, moved + QStringLiteral("/case.kavsurvey")));
    EXPECT_EQ(ReadSurveyFile(moved + QStringLiteral("/case.kavsurvey")).Recordings[1].LogFile,
              moved + QStringLiteral("/night.txt"));
}

TEST(SurveyFile, KeysThisVersionDoesNotKnowAreKeptOnRewrite) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("case.kavsurvey"));
    // Unknown keys stand at each depth: top level, Report and its Window, Instrument, a recording,
    // a place, a photo and Photos. Known keys sit beside them, so a writer that replaces a whole
    // object with its own fields loses at least one of the strangers.
    const QByteArray later = R"({"Version": 3, "Client": "A", "Weather": {"Rain": true},
        "Report": {"Value": "min", "PaperSize": "Letter", "Window": {"Fixed": true, "Smoothing": 2}},
        "Instrument": {"Device": "D", "Probe": "P1"},
        "Recordings": [{"Log": "a.txt", "Room": "Bad",
                        "Places": [{"Number": 1, "Floor": 2, "Photos": [{"File": "p.jpg", "Caption": "Wand"}]}]}],
        "Photos": {"Folder": "photos", "Camera": "X100"}})";
    // Written directly and not through WriteSurveyFile, as a TSurvey built here could not bring in
    // these keys.
    WriteFileAtomically(file, later);
    TSurvey s = ReadSurveyFile(file);
    // A known key is still understood in an object that also has unknown ones and in a file with a
    // higher version number.
    EXPECT_EQ(s.Kind, TValueKind::Minimum);
    // One field is changed so that the rewrite cannot pass by handing back the old text: the new
    // client has to appear next to the kept keys.
    s.Client = QStringLiteral("B");
    WriteSurveyFile(s, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(o[QStringLiteral("Version")].toInt(), 3);  // a later version's file stays one
    EXPECT_EQ(o[QStringLiteral("Client")].toString(), QStringLiteral("B"));
    EXPECT_TRUE(o[QStringLiteral("Weather")][QStringLiteral("Rain")].toBool());
    EXPECT_EQ(o[QStringLiteral("Report")][QStringLiteral("PaperSize")].toString(), QStringLiteral("Letter"));
    EXPECT_EQ(o[QStringLiteral("Report")][QStringLiteral("Window")][QStringLiteral("Smoothing")].toInt(), 2);
    EXPECT_EQ(o[QStringLiteral("Instrument")][QStringLiteral("Probe")].toString(), QStringLiteral("P1"));
    // Keys inside arrays have to stay with their element: Room with the recording, Floor with its
    // place, Caption with the photo in that place.
    const QJsonValue rec = o[QStringLiteral("Recordings")][0];
    EXPECT_EQ(rec[QStringLiteral("Room")].toString(), QStringLiteral("Bad"));
    EXPECT_EQ(rec[QStringLiteral("Places")][0][QStringLiteral("Floor")].toInt(), 2);
    EXPECT_EQ(rec[QStringLiteral("Places")][0][QStringLiteral("Photos")][0][QStringLiteral("Caption")].toString(),
              QStringLiteral("Wand"));
    EXPECT_EQ(o[QStringLiteral("Photos")][QStringLiteral("Camera")].toString(), QStringLiteral("X100"));
}

TEST(SurveyFile, ReadsGenerouslyWhereTheMeaningIsPlain) {
    // Most values here are in a form the writer does not use: numbers and the version as text,
    // lists in place of text and text in place of lists, and a bare file name in place of an
    // object. "/case" stands for the survey's folder; nothing is read from disk.
    const TSurvey s = ParseSurvey(R"({"Version": "1",
        "Remarks": ["first line", "second line"],
        "Letterhead": ["Berger Baubiologie", "Hauptstr. 1", "0761 123", "berger.example"],
        "Language": "DE-at", "Reference": "EU1999",
        "Instrument": {"Calibrated": "10.1.2012", "CalibrationDue": "2014-01-10T00:00:00"},
        "Report": {"Sections": "summary, graph", "Window": {"Delay": "-2,5", "Fixed": "yes"}, "Edges": 1},
        "Recordings": ["walk.txt", {"Log": "night.txt", "Show": "0,2", "From": "5", "GpxShift": "12.5",
                       "Places": [{"Time": "2012-10-17 11:41:02"}]}],
        "MultiPoint": "bett.9PM",
        "Photos": {"Unplaced": ["a.jpg"]}})",
                                  QStringLiteral("/case"), QStringLiteral("s"));
    EXPECT_EQ(s.Remarks, QStringLiteral("first line\nsecond line"));
    // The letterhead's list goes by position, the fourth entry being Web.
    EXPECT_EQ(s.Letterhead.Web, QStringLiteral("berger.example"));
    // "DE-at" is read without regard to case, and the region after the hyphen is dropped.
    EXPECT_EQ(s.Language, QStringLiteral("de"));
    EXPECT_EQ(s.Reference, TReportReference::Eu1999);
    // Dots mean day first: "10.1.2012" is 10 January, not 1 October. The next line's date has a
    // time of day behind it, which is cut off.
    EXPECT_EQ(s.Instrument.Calibrated, QDate(2012, 1, 10));
    EXPECT_EQ(s.Instrument.CalibrationDue, QDate(2014, 1, 10));
    EXPECT_TRUE(s.Sections.Summary && s.Sections.Graph);
    // Naming sections replaces the default choice: "summary, graph" switches on these two and
    // leaves those not named off.
    EXPECT_FALSE(s.Sections.Comments || s.Sections.Track);
    // A decimal comma counts as a point, so "-2,5" gives -2.5.
    EXPECT_EQ(s.Delay, -2.5);
    EXPECT_TRUE(s.FixedWindow);
    EXPECT_EQ(s.Duration, 2.9);  // not given: the default
    EXPECT_TRUE(s.Edges);
    ASSERT_EQ(s.Recordings.size(), 2u);
    // The bare string "walk.txt" serves as the recording's Log and is resolved like any other
    // path. Since it says nothing about channels, Shown stays unset below, which is different from
    // an empty list.
    EXPECT_EQ(s.Recordings[0].LogFile, QStringLiteral("/case/walk.txt"));
    EXPECT_FALSE(s.Recordings[0].Shown.has_value());
    EXPECT_EQ(s.Recordings[1].Shown, (std::vector<int>{0, 2}));
    EXPECT_EQ(s.Recordings[1].ViewFrom, 5);
    EXPECT_EQ(s.Recordings[1].GpxShift, 12.5);
    EXPECT_NEAR(s.Recordings[1].Places[0].Time, At(11, 41, 2), 1e-9);
    EXPECT_EQ(s.MultiPointFiles, QStringList{QStringLiteral("/case/bett.9PM")});
    ASSERT_EQ(s.Unplaced.size(), 1u);
    EXPECT_EQ(s.Unplaced[0].File, QStringLiteral("/case/a.jpg"));
}

TEST(SurveyFile, RefusesWhatItCannotReadNamingTheKey) {
    const struct {
        const char* json;
        const char* says;
    } cases[] = {
        {"{\"Version\": 1,\n \"Client\": \"A\"\n \"Address\": \"B\"}", "line 3, column 3"},
        {"[1, 2]", "no JSON object"},
        {"{\"Client\": \"A\"}", "\"Version\""},
        {"{\"Version\": 0}", "\"Version\" should be a whole number"},
        {"{\"Version\": 1, \"Client\": {\"Name\": \"A\"}}", "\"Client\" should be a text"},
        {"{\"Version\": 1, \"Reference\": \"who2020\"}", "\"Reference\" should be one of eu1999, icnirp2010, none"},
        {"{\"Version\": 1, \"Language\": \"it\"}", "\"Language\" should be one of de, en, fr, es"},
        {"{\"Version\": 1, \"Report\": {\"Window\": {\"Delay\": 500}}}",
         "\"Report.Window.Delay\" should be a number of seconds"},
        {"{\"Version\": 1, \"Report\": {\"Sections\": [\"summary\", \"charts\"]}}",
         "\"Report.Sections\" should be a list of"},
        {"{\"Version\": 1, \"Instrument\": {\"Calibrated\": \"soon\"}}", "\"Instrument.Calibrated\" should be a date"},
        {"{\"Version\": 1, \"Recordings\": [{\"Gpx\": \"a.gpx\"}]}", "\"Recordings[1].Log\" should be a file name"},
        {"{\"Version\": 1, \"Recordings\": [{\"Log\": \"a\", \"From\": \"start\"}]}",
         "\"Recordings[1].From\" should be a number"},
        {"{\"Version\": 1, \"Recordings\": [{\"Log\": \"a\", \"To\": 2.5}]}",
         "\"Recordings[1].To\" should be a whole number"},
        {"{\"Version\": 1, \"Recordings\": [\"a\", {\"Log\": \"b\", \"Places\": [{\"Description\": \"x\"}]}]}",
         "\"Recordings[2].Places[1]\" should be a place"},
        {"{\"Version\": 1, \"Recordings\": [{\"Log\": \"a\", \"Places\": [{\"Time\": \"noon\"}]}]}",
         "should be a date and time"},
        {"{\"Version\": 1, \"Photos\": {\"Unplaced\": [{\"ByHand\": true}]}}",
         "\"Photos.Unplaced[1]\" should be a file name"},
    };
    for (const auto& c : cases) {
        const QString message = Refusal(QByteArray(c.json));
        // The message opens with the file's name, and the key comes after it.
        EXPECT_TRUE(message.startsWith(QStringLiteral("s.kavsurvey: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << c.json << "\n -> " << message.toStdString();
    }
}

TEST(SurveyFile, AFailedWriteKeepsTheOldFileAndANameTheJsonCannotHoldIsRefused) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("case.kavsurvey"));
    TSurvey s = FullSurvey(dir.path());
    WriteSurveyFile(s, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed before the rewrite, since a QFile that is already open cannot be opened again, and
    // the later comparison has to read the file as it is on disk by then.
    f.close();
    // Much longer than the old client, so that even a partly written new version would differ from
    // `before`.
    s.Client = QString(5000, u'x');
    {
        // The refusal lasts for this block. It has to be over before the second half of the test,
        // where the write must fail because of a file name and not because the folder takes no
        // writes.
        kavtest::RefusedWrites refused(dir.path());
        EXPECT_THROW(WriteSurveyFile(s, file), KavError);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // A lone low surrogate stands for a byte that is not valid UTF-8: 0xdce9 is 0xdc00 + 0xe9.
    // JSON text is Unicode and has no way to carry it back unchanged, so writing is refused
    // instead of storing a different name.
    s.Recordings[1].LogFile = dir.path() + QStringLiteral("/caf") + QChar(0xdce9) +
                              QStringLiteral(".txt");  // a Latin-1 "é" byte
    try {
        WriteSurveyFile(s, file);
        ADD_FAILURE() << "written";
    } catch (const KavError& e) {
        // The message shows the byte as the escape \xe9, so the user can tell which file is meant
        // although its name has no proper text form.
        EXPECT_TRUE(e.message().contains(QStringLiteral("caf\\xe9.txt"))) << e.message().toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Still the first survey, although `s` has had a new client since then: neither of the two
    // failed writes touched the file.
    EXPECT_EQ(f.readAll(), before);
}

TEST(SurveyPhotos, CaptureTimeFromExifElseTheFilesTimeAndTheOrientation) {
    // The test pictures are made with Python's imaging library; where it is not installed the test
    // is skipped, not failed.
    if (!kavtest::HavePillow()) GTEST_SKIP() << "Debian's python3-pil is missing";
    QTemporaryDir dir;
    const QString exif = dir.filePath(QStringLiteral("exif.JPG")), plain = dir.filePath(QStringLiteral("plain.jpg")),
                  png = dir.filePath(QStringLiteral("shot.png")), zero = dir.filePath(QStringLiteral("zero.jpg"));
    QString error;
    kavtest::TestPhoto withSubSeconds(exif, QStringLiteral("2012:10:17 11:41:02"), 6);
    // Digits after the decimal point, not a count of milliseconds: "25" means 0.25 s, so the
    // capture time expected below is 11:41:02.250.
    withSubSeconds.SubSeconds = QStringLiteral("25");
    ASSERT_TRUE(kavtest::MakePhotos({withSubSeconds, {plain}, {png}, {zero, QStringLiteral("0000:00:00 00:00:00"), 3}}, &error))
        << error.toStdString();
    const QString text = kavtest::WriteFile(dir, QStringLiteral("notes.jpg"), "not a picture at all");
    // Modification times of 11:50:00 (the tests run in UTC).
    for (const QString& f : {plain, png, zero, text}) {
        // setFileTime works on an open file. The times are set after the pictures have been made,
        // as writing a file would set a new modification time.
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2012, 10, 17), QTime(11, 50, 0), Qt::LocalTime),
                                     QFileDevice::FileModificationTime));
    }
    const TPhotoInfo a = ReadPhotoInfo(exif);
    EXPECT_TRUE(a.FromExif);
    EXPECT_NEAR(a.CaptureTime, At(11, 41, 2, 250), 1e-9);
    EXPECT_EQ(a.Orientation, 6);
    for (const QString& f : {plain, png, zero, text}) {
        // Four ways to have no usable capture time, all ending at the file's time: no Exif date, a
        // PNG, a date of zeros, and a text file with a photo's name.
        const TPhotoInfo b = ReadPhotoInfo(f);
        EXPECT_FALSE(b.FromExif) << f.toStdString();
        EXPECT_NEAR(b.CaptureTime, At(11, 50, 0), 1e-9) << f.toStdString();
    }
    EXPECT_EQ(ReadPhotoInfo(zero).Orientation, 3);  // an unknown time does not lose the turn
    // A missing file gives the time 0, meaning unknown, and no exception. A missing folder does
    // throw, as the last check of this test shows.
    EXPECT_EQ(ReadPhotoInfo(dir.filePath(QStringLiteral("gone.jpg"))).CaptureTime, 0);
    // A FIFO named as a photo is never opened (it would block).
    const QString fifo = dir.filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ReadPhotoInfo(fifo).CaptureTime, 0);

    // Chosen by file name, not by content: the capital .JPG is accepted and so is the text file
    // called notes.jpg.
    EXPECT_EQ(PhotosInFolder(dir.path()), (QStringList{exif, text, plain, png, zero}));  // by name; the FIFO left out
    EXPECT_THROW(PhotosInFolder(dir.filePath(QStringLiteral("none"))), KavError);
}

TEST(SurveyPhotos, APhotoGoesToThePlaceWhoseWindowHoldsItsShiftedTime) {
    // The fields are recording, place, start and end. Spans of different recordings may overlap:
    // 11:44 to 11:45 lies in both the second and the third.
    const std::vector<TPlaceSpan> spans = {
        {0, 0, At(11, 40, 0), At(11, 42, 0)},
        {0, 1, At(11, 42, 0), At(11, 45, 0)},
        {1, 0, At(11, 44, 0), At(11, 54, 0)},  // another recording at the same time
    };
    // The shift is in seconds and is added to the capture time before the search: 11:39:00 + 120 s
    // = 11:41:00 falls into span 0, 11:56:00 - 300 s = 11:51:00 into span 2. Where two spans hold
    // a time, the one starting later is expected, so 11:44:30 gives 2 and not 1. -1 means no span,
    // which is also the answer for the unknown time 0, whatever the spans are.
    const struct {
        TDateTime taken;
        double shift;
        int span;
    } cases[] = {
        {At(11, 41, 0), 0, 0},   {At(11, 40, 0), 0, 0},    {At(11, 42, 0), 0, 1},  // the next place starts there
        {At(11, 44, 30), 0, 2},  {At(11, 39, 59), 0, -1},  {At(11, 55, 0), 0, -1},
        {At(11, 39, 0), 120, 0}, {At(11, 56, 0), -300, 2}, {0, 0, -1},
    };
    for (const auto& c : cases) {
        TPhotoInfo p;
        p.CaptureTime = c.taken;
        EXPECT_EQ(SpanOfPhoto(spans, p, c.shift), c.span) << IsoDateTimeText(c.taken).toStdString() << " " << c.shift;
    }
}

TEST(SurveyPlaces, PlacesAreFoundAgainByTheirCommentsTime) {
    Log log;
    Fill(log, 600);
    TRecording& rec = log.rec;
    rec.Comments.Add(u"CBett", 100);
    rec.Comments.Add(u"CSchreibtisch", 300);
    TSurveyRecording r;
    // The first call creates the places from the comments; the leading C of a comment's text is
    // not part of the place's name. Descriptions can be filled in only after it.
    SyncPlaces(r, rec);
    ASSERT_EQ(r.Places.size(), 2u);
    EXPECT_EQ(r.Places[1].Comment, QStringLiteral("Schreibtisch"));
    r.Places[0].Description = QStringLiteral("Schlafzimmer, Bett");
    r.Places[1].Description = QStringLiteral("Büro");
    // A place known by its number alone, without a time. There are just two comments now, so
    // number 4 finds its partner only after two more have been added.
    TSurveyPlace byNumber;
    byNumber.Number = 4;
    byNumber.Description = QStringLiteral("Flur");
    r.Places.push_back(byNumber);
    TSurveyPlace gone;
    // Later than the last sample at 11:49:59, so no comment can match it.
    gone.Time = At(12, 0, 0);
    gone.Description = QStringLiteral("Keller");
    r.Places.push_back(gone);

    // A comment added before both, one after: the old ones keep their descriptions.
    rec.Comments.Add(u"CTür", 50);
    rec.Comments.Add(u"CFenster", 500);
    // The comments now stand at samples 50, 100, 300 and 500. Bett and Schreibtisch are matched by
    // time, the place numbered 4 gets the fourth comment, and the new first comment gets a place
    // without description. Matching by position would have given Bett's description to the new
    // comment.
    SyncPlaces(r, rec);
    ASSERT_EQ(r.Places.size(), 5u);
    const char* expected[] = {"", "Schlafzimmer, Bett", "Büro", "Flur", "Keller"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(r.Places[i].Description, QString::fromUtf8(expected[i])) << i;
    // The number follows the comment's present position: it is 2 now that another comment comes
    // before Bett.
    EXPECT_EQ(r.Places[1].Number, 2);
    EXPECT_EQ(r.Places[3].Comment, QStringLiteral("Fenster"));  // numbered, it takes the comment of that number
    EXPECT_EQ(r.Places[4].Time, At(12, 0, 0));                  // without its comment, kept behind the others
}

TEST(SurveyPlaces, PhotosByTimeByHandAndThoseOnNoPlace) {
    Log log;
    Fill(log, 600);
    TRecording& rec = log.rec;
    rec.Comments.Add(u"CBett", 60);
    rec.Comments.Add(u"CSchreibtisch", 300);
    TSurvey s;
    s.Recordings.resize(1);
    // The places must exist before the spans are taken, as a span refers to a place by its index.
    SyncPlaces(s.Recordings[0], rec);
    const std::vector<TRecordingView> recs{log.Of()};
    const std::vector<TPlaceSpan> spans = SurveyPlaceSpans(s, recs);
    // A place lasts until the next one starts: Bett, at sample 60, from 11:41:00 to 11:45:00, and
    // Schreibtisch from there on.
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[1].From, At(11, 45, 0), 1e-9);
    EXPECT_NEAR(spans[1].To, At(11, 49, 59), 1e-9);  // to the view's end

    const auto photo = [](const char* file, TDateTime t) {
        TPhotoInfo p;
        p.File = QString::fromLatin1(file);
        p.CaptureTime = t;
        return p;
    };
    // Deliberately not in order of time, so that the order found in the places below has to come
    // from the capture times.
    const std::vector<TPhotoInfo> folder = {photo("/p/c.jpg", At(11, 46, 0)), photo("/p/a.jpg", At(11, 41, 30)),
                                            photo("/p/b.jpg", At(11, 41, 10)), photo("/p/early.jpg", At(11, 30, 0))};
    PlacePhotosByTime(s, spans, folder, false);
    const auto files = [](const std::vector<TSurveyPhoto>& photos) {
        QStringList list;
        for (const TSurveyPhoto& p : photos) list << p.File;
        return list;
    };
    EXPECT_EQ(L(files(s.Recordings[0].Places[0].Photos)), "/p/b.jpg | /p/a.jpg");  // in the order taken
    EXPECT_EQ(L(files(s.Recordings[0].Places[1].Photos)), "/p/c.jpg");
    EXPECT_EQ(L(files(s.Unplaced)), "/p/early.jpg");
    EXPECT_EQ(L(PhotosOutsideReport(s, recs)), "/p/early.jpg");

    // By hand: the early photo to the desk, a by-time one taken off every place.
    PutPhoto(s, QStringLiteral("/p/early.jpg"), 0, 1);
    // Recording -1 and place -1 stand for no place. The choice counts as made by hand, so placing
    // by time may not undo it.
    PutPhoto(s, QStringLiteral("/p/a.jpg"), -1, -1);
    // A shift of 5 minutes moves b to the desk and c past the end on placing again; the photos
    // put by hand stay.
    s.PhotoShift = 300;
    // With 300 s added, b moves from 11:41:10 to 11:46:10 and so to the desk, and c from 11:46:00
    // to 11:51:00, past the end at 11:49:59. The photo a would be at 11:46:30 and fit the desk,
    // but stays off because it was taken off by hand; early stays at the desk although its time
    // fits no place.
    PlacePhotosByTime(s, spans, folder, true);
    EXPECT_EQ(L(files(s.Recordings[0].Places[0].Photos)), "");
    EXPECT_EQ(L(files(s.Recordings[0].Places[1].Photos)), "/p/early.jpg | /p/b.jpg");
    EXPECT_EQ(L(files(s.Unplaced)), "/p/a.jpg | /p/c.jpg");
    EXPECT_TRUE(s.Unplaced[0].ByHand);
    EXPECT_FALSE(s.Unplaced[1].ByHand);
    // Without `again` only a photo new to the survey is placed.
    s.PhotoShift = 0;
    // With the shift back at 0, c would fit the desk again at 11:46:00. It is already part of the
    // survey and so stays unplaced; only new.jpg is assigned, to Bett by its 11:42:00.
    PlacePhotosByTime(s, spans, {folder[0], photo("/p/new.jpg", At(11, 42, 0))}, false);
    EXPECT_EQ(L(files(s.Recordings[0].Places[0].Photos)), "/p/new.jpg");
    EXPECT_EQ(L(files(s.Unplaced)), "/p/a.jpg | /p/c.jpg");

    // The report's numbers run on through the recordings' places in view.
    Log nightLog;
    Fill(nightLog, 100, At(22, 0, 0));
    nightLog.rec.Comments.Add(u"CBett", 10);
    s.Recordings.resize(2);
    SyncPlaces(s.Recordings[1], nightLog.rec);
    int recording = -1, place = -1;
    // Report numbers start at 1 and the two results are indexes from 0: Bett and Schreibtisch are
    // 1 and 2, so 3 is the second recording's first place. Number 4 is one past the end and gives
    // false.
    ASSERT_TRUE(PlaceOfNumber(s, {log.Of(), nightLog.Of()}, 3, recording, place));
    EXPECT_EQ(recording, 1);
    EXPECT_EQ(place, 0);
    EXPECT_FALSE(PlaceOfNumber(s, {log.Of(), nightLog.Of()}, 4, recording, place));
    log.view.ViewFrom = 100;  // the bed is outside the view now: the second place is number 1
    ASSERT_TRUE(PlaceOfNumber(s, {log.Of(), nightLog.Of()}, 1, recording, place));
    EXPECT_EQ(place, 1);
    // A photo whose place is out of view is listed as well: new.jpg belongs to Bett at sample 60,
    // before the view's start at 100. It comes ahead of the unplaced ones.
    EXPECT_EQ(L(PhotosOutsideReport(s, {log.Of(), nightLog.Of()})), "/p/new.jpg | /p/a.jpg | /p/c.jpg");
}

TEST(SurveyReportText, ThePlacesSentenceNamesItsHighestClassAndTheReference) {
    TReportChapter c;
    c.Channels = {{0, QStringLiteral("X"), QStringLiteral("nT"), 'B', 0},
                  {1, QStringLiteral("3D"), QStringLiteral("nT"), 'B', 0},
                  {2, QStringLiteral("E"), QStringLiteral("V/m"), 'E', 0},
                  {3, QStringLiteral("f"), QStringLiteral("Hz"), 'f', 0},
                  {4, QStringLiteral("U"), QStringLiteral("V"), 'u', 0}};
    // Values and classes run parallel to the channels above, one entry per channel. Class -1 marks
    // a channel without evaluation levels, such as the frequency.
    const auto row = [](std::vector<double> values, std::vector<int> classes) {
        TReportSummaryRow r;
        r.Place = QStringLiteral("Schlafzimmer, Bett");
        r.Values = std::move(values);
        r.Classes = std::move(classes);
        return r;
    };
    // In the first row both magnetic channels reach class 2, so the larger value, 110 nT, is
    // named. Its 0,11 % corresponds to a reference level of 100 000 nT; in the third case 2.5 V/m
    // at 0,05 % corresponds to 5000 V/m. Without a reference the sentence ends after the class.
    // The texts also fix the language's own punctuation, such as the decimal comma and the French
    // blank before a colon.
    const struct {
        TReportSummaryRow row;
        TReportReference reference;
        int language;
        const char* text;
    } cases[] = {
        // The total outdoes its axis in the same class; the reference's share follows.
        {row({105, 110, 1.2, 50, 0.1}, {2, 2, 0, -1, -1}), TReportReference::Eu1999, LangGerman,
         "Schlafzimmer, Bett: Magnetische Flussdichte 110 nT — stark auffällig nach SBM-2015; 0,11 % des Referenzwerts nach "
         "1999/519/EG"},
        {row({105, 110, 1.2, 50, 0.1}, {2, 2, 0, -1, -1}), TReportReference::None, LangEnglish,
         "Schlafzimmer, Bett: Magnetic flux density 110 nT — strong anomaly according to SBM-2015"},
        // The electric field's higher class wins over the larger number.
        {row({30, 40, 2.5, 50, 0.1}, {1, 1, 2, -1, -1}), TReportReference::Icnirp2010, LangFrench,
         "Schlafzimmer, Bett : Champ électrique, sans potentiel 2,5 V/m — anomalie forte selon SBM-2015 ; 0,05 % du niveau "
         "de "
         "référence selon ICNIRP 2010"},
    };
    for (const auto& k : cases) {
        // The current language is shared by the whole program. It is saved and put back right
        // after the sentence is made, because the checks behind the loop expect English and later
        // tests must not inherit French.
        const int before = CurrentLanguage();
        SetCurrentLanguage(k.language);
        const TLanguageLocaleScope locale(k.language);
        const QString text = PlaceSummaryText(c, k.row, k.reference);
        SetCurrentLanguage(before);
        EXPECT_EQ(S(text), k.text);
    }
    // Only channels without levels: the value, said to have none; nothing shown: nothing said.
    TReportChapter bare;
    bare.Channels = {{0, QStringLiteral("f"), QStringLiteral("Hz"), 'f', 0}};
    EXPECT_EQ(S(PlaceSummaryText(bare, row({50}, {-1}), TReportReference::None)),
              "Schlafzimmer, Bett: Frequency 50 Hz (no evaluation levels)");
    // No channels give an empty text, not the place's name with nothing after the colon.
    EXPECT_EQ(S(PlaceSummaryText(TReportChapter{}, row({}, {}), TReportReference::None)), "");
}

TEST(SurveyReportModel, SeveralRecordingsAreChaptersWithPlacesNumberedOnAndTheirPhotos) {
    Log walkLog, nightLog;
    Fill(walkLog, 600);
    Fill(nightLog, 300, At(22, 0, 0));
    TRecording &walk = walkLog.rec, &night = nightLog.rec;
    walk.DocumentFileName = QStringLiteral("/x/walk.txt");
    night.DocumentFileName = QStringLiteral("/x/night.txt");
    // X is 10 nT up to sample 199 and 150 nT after that. The second place starts at sample 400 and
    // so sees 150 throughout, which makes its sentence predictable.
    for (int i = 0; i < 600; ++i) walk.Channels[0]->WriteSamples().Values()[std::size_t(i)] = i < 200 ? 10 : 150;
    walk.Comments.Add(u"CBett", 100);
    walk.Comments.Add(u"CSchreibtisch", 400);
    night.Comments.Add(u"CNacht", 50);
    TSurvey s;
    s.SummaryText = QStringLiteral("  Das Bett ist belastet.  ");
    s.Recordings.resize(2);
    s.Recordings[0].LogFile = QStringLiteral("/x/walk.txt");
    s.Recordings[1].LogFile = QStringLiteral("/x/night.txt");
    SyncPlaces(s.Recordings[0], walk);
    SyncPlaces(s.Recordings[1], night);
    s.Recordings[0].Places[1].Description = QStringLiteral("Büro, Schreibtisch");
    // The arguments are recording and place, both from 0: the second place of the walk here, the
    // night's only place on the next line. Neither picture exists on disk; the model just passes
    // the paths on.
    PutPhoto(s, QStringLiteral("/p/desk.jpg"), 0, 1);
    PutPhoto(s, QStringLiteral("/p/bed.jpg"), 1, 0);

    const std::vector<TRecordingView> recs{walkLog.Of(), nightLog.Of()};
    TReportInput in;
    // Carries the survey's own settings and texts over to the report's input, so it has to run
    // before the model is built from `in`.
    SurveyReportInput(s, in);
    TReportModel m;
    // An empty string means the model was built; any other result is the reason why not. The
    // places are examined only after this has been asserted.
    ASSERT_EQ(BuildReportModel(SurveyReportRecordings(s, recs), in, m), QString());
    ASSERT_EQ(m.Chapters.size(), 2u);
    EXPECT_EQ(m.SummaryText, QStringLiteral("Das Bett ist belastet."));
    // The report's date is the first sample of the first recording.
    EXPECT_EQ(m.SurveyDate, walk.TimeAxis.front());
    ASSERT_EQ(m.Chapters[1].Summary.size(), 1u);
    // Numbers do not start again in a new chapter: the walk has places 1 and 2, so the night's
    // place is 3, in the summary and in its comment section alike.
    EXPECT_EQ(m.Chapters[1].Summary[0].Number, 3);
    EXPECT_EQ(m.Chapters[1].CommentSections[0].Number, 3);
    EXPECT_EQ(m.Chapters[1].CommentSections[0].Photos, QStringList{QStringLiteral("/p/bed.jpg")});
    EXPECT_EQ(m.Chapters[0].CommentSections[1].Description, QStringLiteral("Büro, Schreibtisch"));
    EXPECT_EQ(m.Chapters[0].CommentSections[1].Photos, QStringList{QStringLiteral("/p/desk.jpg")});
    EXPECT_EQ(m.Chapters[0].Summary[1].Place, QStringLiteral("Büro, Schreibtisch"));
    // Without a description the comment's text serves as the place's name.
    EXPECT_EQ(m.Chapters[0].Summary[0].Place, QStringLiteral("Bett"));
    ASSERT_EQ(m.PlaceSummaries.size(), 3);
    EXPECT_TRUE(m.PlaceSummaries[1].startsWith(QStringLiteral("Büro, Schreibtisch: Magnetic flux density 150")))
        << m.PlaceSummaries[1].toStdString();

    // A view that does not fit one of the recordings is named with its file.
    nightLog.view.ViewTo = nightLog.view.ViewFrom;
    EXPECT_TRUE(BuildReportModel(SurveyReportRecordings(s, recs), in, m).startsWith(QStringLiteral("night.txt: ")));
}
