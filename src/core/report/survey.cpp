/*
 * Turns a survey into JSON text and back. ParseSurvey passes one shrinking QJsonObject through the
 * Read functions: they take out the keys they know, TReader converts the values or throws a
 * KavError that names the key, and what is left over ends in an Extra field. SurveyJson starts
 * from those Extra objects and inserts the known keys over them, so the leftovers are written
 * again. Paths are relative to the survey's folder in the file and absolute in memory. The word
 * tables at the top serve both directions and have to cover the values in use.
 */
#include "core/report/survey.h"

#include "core/base/atomicfile.h"
#include "core/base/filename.h"
#include "core/base/inputfile.h"
#include "core/model/datetime.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace kav {
namespace {

// The words of the file, as the command line names the same choices.
constexpr std::pair<const char*, TValueKind> kKinds[] = {{"current", TValueKind::Current},
                                                         {"max", TValueKind::Maximum},
                                                         {"avg", TValueKind::Average},
                                                         {"min", TValueKind::Minimum}};
// Choice lower-cases the file's text before it compares, so the words in these tables must be
// lower case to be found. SurveyJson searches the same tables by value; a value without an entry
// would leave its key unset in the file.
constexpr std::pair<const char*, TReportReference> kReferences[] = {
    {"none", TReportReference::None}, {"eu1999", TReportReference::Eu1999}, {"icnirp2010", TReportReference::Icnirp2010}};
constexpr std::pair<const char*, CompareAlign> kAligns[] = {
    {"start", CompareAlign::Start}, {"time-of-day", CompareAlign::TimeOfDay}, {"window", CompareAlign::Window}};
// The names of the command line's --sections.
constexpr const char* kSectionNames[] = {"summary", "graph",    "comments", "statistics", "mp",
                                         "track",   "longterm", "heatmap",  "compare"};
constexpr int kSectionCount = int(std::size(kSectionNames));

// Maps an index of kSectionNames to the flag it stands for, so the order here must follow that
// table: index 6 is "longterm" and gives LongTerm. The static_assert compares the lengths only,
// not the order. The index must lie in 0 to kSectionCount - 1, and the pointer is good for as long
// as s lives.
bool* SectionFlag(TReportSections& s, int i) {
    bool* flags[] = {&s.Summary, &s.Graph,    &s.Comments, &s.Statistics, &s.MultiPoint,
                     &s.Track,   &s.LongTerm, &s.HeatMap,  &s.Comparison};
    static_assert(std::size(flags) == std::size(kSectionNames));
    return flags[i];
}

// ---- writing -------------------------------------------------------------------------------

class TWriter {
public:
    explicit TWriter(const QString& folder) : m_dir(folder) {}

    // An empty name becomes null, which TReader::Path reads back as empty. Others are written
    // relative to the survey's folder, so a survey moved together with its files still finds them:
    // from /a/b, /a/c/x.log becomes ../c/x.log. A name with raw bytes throws, which stops the
    // whole survey from being written.
    QJsonValue Path(const QString& file) const {
        if (file.isEmpty()) return QJsonValue();
        if (HasRawBytes(file)) throw KavError(Tr(TextId::SurveyCannotNamePath).arg(DisplayFileName(file)));
        return m_dir.relativeFilePath(file);
    }
    QJsonArray Paths(const QStringList& files) const {
        QJsonArray a;
        for (const QString& f : files) a.append(Path(f));
        return a;
    }
    // Starts from the unread keys and inserts the known ones afterwards, so a known key wins over
    // one of the same name in Extra. RecordingObject and SurveyJson build their objects in the
    // same order.
    QJsonObject Photo(const TSurveyPhoto& p) const {
        QJsonObject o = p.Extra;
        o.insert(QStringLiteral("File"), Path(p.File));
        o.insert(QStringLiteral("ByHand"), p.ByHand);
        return o;
    }
    QJsonArray Photos(const std::vector<TSurveyPhoto>& photos) const {
        QJsonArray a;
        for (const TSurveyPhoto& p : photos) a.append(Photo(p));
        return a;
    }

private:
    QDir m_dir;
};

// An invalid date stands for "not given" and is written as null; TReader::Date turns that into an
// invalid date again.
QJsonValue DateValue(const QDate& d) { return d.isValid() ? QJsonValue(d.toString(Qt::ISODate)) : QJsonValue(); }

QJsonObject RecordingObject(const TWriter& w, const TSurveyRecording& r) {
    QJsonObject o = r.Extra;
    o.insert(QStringLiteral("Log"), w.Path(r.LogFile));
    o.insert(QStringLiteral("Gpx"), w.Path(r.GpxFile));
    o.insert(QStringLiteral("GpxShift"), r.GpxShift ? QJsonValue(*r.GpxShift) : QJsonValue());
    o.insert(QStringLiteral("From"), r.ViewFrom ? QJsonValue(*r.ViewFrom) : QJsonValue());
    o.insert(QStringLiteral("To"), r.ViewTo ? QJsonValue(*r.ViewTo) : QJsonValue());
    // Null and an empty list differ here: null means no choice of channels was made, [] that a
    // choice was made and holds none. ReadRecording keeps the two apart in the same way.
    if (r.Shown) {
        QJsonArray shown;
        for (int c : *r.Shown) shown.append(c);
        o.insert(QStringLiteral("Show"), shown);
    } else {
        o.insert(QStringLiteral("Show"), QJsonValue());
    }
    o.insert(QStringLiteral("Selected"), r.Selected);
    o.insert(QStringLiteral("Top"), r.ManualTop);
    QJsonArray places;
    for (const TSurveyPlace& p : r.Places) {
        QJsonObject po = p.Extra;
        // A time of 0 means the place has none and is written as null, which TReader::DateTime
        // reads as 0.
        po.insert(QStringLiteral("Time"), p.Time != 0 ? QJsonValue(IsoDateTimeText(p.Time)) : QJsonValue());
        po.insert(QStringLiteral("Number"), p.Number);
        po.insert(QStringLiteral("Comment"), p.Comment);
        po.insert(QStringLiteral("Description"), p.Description);
        po.insert(QStringLiteral("Photos"), w.Photos(p.Photos));
        places.append(po);
    }
    o.insert(QStringLiteral("Places"), places);
    return o;
}

// ---- reading -------------------------------------------------------------------------------

// Reads values generously and names the key of a value it cannot take.
class TReader {
public:
    // The folder is the base for relative paths; the name appears only in error messages.
    TReader(const QString& folder, const QString& name) : m_dir(folder), m_name(name) {}

    // Throws, so one value that cannot be taken gives up the whole survey and no half-read one is
    // returned. Being noreturn, it lets the readers below end in a call to it without a return
    // value.
    [[noreturn]] void Refuse(const QString& key, TextId what) const {
        throw KavError(Tr(TextId::SurveyBadValue).arg(m_name, key, Tr(what)));
    }

    // Text, a number's text, or lines joined; missing or null is empty.
    QString Text(const QJsonValue& v, const QString& key) const {
        if (v.isUndefined() || v.isNull()) return {};
        if (v.isString()) return v.toString();
        // Lets a serial or phone number typed without quotes pass as text: 4711 becomes "4711".
        // Seventeen significant digits are enough to tell any two doubles apart.
        if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
        if (v.isArray()) {
            QStringList lines;
            for (const QJsonValue& line : v.toArray()) {
                if (!line.isString()) Refuse(key, TextId::SurveyExpectText);
                lines << line.toString();
            }
            return lines.join(u'\n');
        }
        Refuse(key, TextId::SurveyExpectText);
    }
    // Missing, null and blank text all give nullopt, so the caller picks the default with
    // value_or.
    std::optional<double> Number(const QJsonValue& v, const QString& key) const {
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        if (v.isDouble()) return v.toDouble();
        if (v.isString()) {
            // A number as text, with either decimal separator.
            bool ok = false;
            const QString t = v.toString().trimmed();
            const double d = QString(t).replace(u',', u'.').toDouble(&ok);
            if (ok && std::isfinite(d)) return d;
            if (t.isEmpty()) return std::nullopt;
        }
        Refuse(key, TextId::SurveyExpectNumber);
    }
    std::optional<int> Integer(const QJsonValue& v, const QString& key) const {
        const std::optional<double> d = Number(v, key);
        if (!d) return std::nullopt;
        // A number such as 2.0 passes and 2.5 does not. The bound of 2e9 lies below the largest
        // 32-bit int, 2147483647, so the cast that follows cannot overflow.
        if (*d != std::floor(*d) || std::fabs(*d) > 2e9) Refuse(key, TextId::SurveyExpectWholeNumber);
        return int(*d);
    }
    // Takes the usual ways of writing a flag by hand, including the numbers 0 and 1. Blank text is
    // refused here, unlike in Number; only a missing or null value counts as not given.
    std::optional<bool> Bool(const QJsonValue& v, const QString& key) const {
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        if (v.isBool()) return v.toBool();
        if (v.isDouble() && (v.toDouble() == 0 || v.toDouble() == 1)) return v.toDouble() == 1;
        if (v.isString()) {
            const QString t = v.toString().trimmed().toLower();
            if (t == u"true" || t == u"yes" || t == u"1") return true;
            if (t == u"false" || t == u"no" || t == u"0") return false;
        }
        Refuse(key, TextId::SurveyExpectTrueFalse);
    }
    QString Path(const QJsonValue& v, const QString& key) const {
        const QString text = Text(v, key).trimmed();
        if (text.isEmpty()) return {};
        // The reverse of TWriter::Path: in folder /a/b, ../c/x.log becomes /a/b/../c/x.log and
        // then /a/c/x.log. An absolute path in the file stays as it is apart from the cleaning.
        return QDir::cleanPath(m_dir.absoluteFilePath(text));
    }
    QDate Date(const QJsonValue& v, const QString& key) const {
        const QString t = Text(v, key).trimmed();
        if (t.isEmpty()) return {};
        // Ten characters are the length of an ISO date, so a date followed by a time is taken too
        // and its time dropped. Only when that fails is the whole text tried as day.month.year.
        QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
        if (!d.isValid()) Refuse(key, TextId::SurveyExpectDate);
        return d;
    }
    TDateTime DateTime(const QJsonValue& v, const QString& key) const {
        QString t = Text(v, key).trimmed();
        if (t.isEmpty()) return 0;
        // Lets date and time be separated by a space as well as by the T of the ISO form. The text
        // is already trimmed, so no blank at its ends turns into a T.
        t.replace(u' ', u'T');
        QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!d.isValid()) Refuse(key, TextId::SurveyExpectDateTime);
        d.setTimeSpec(Qt::UTC);  // the analyser's wall clock as written, in no zone
        return FromQDateTime(d);
    }
    QJsonObject Object(const QJsonValue& v, const QString& key) const {
        if (v.isUndefined() || v.isNull()) return {};
        if (!v.isObject()) Refuse(key, TextId::SurveyExpectObject);
        return v.toObject();
    }
    QJsonArray Array(const QJsonValue& v, const QString& /*key*/) const {
        if (v.isUndefined() || v.isNull()) return {};
        if (v.isArray()) return v.toArray();
        // One entry where a list is asked for.
        return QJsonArray{v};
    }
    // A list, or its items in one text separated by commas (the command line's form).
    QJsonArray List(const QJsonValue& v, const QString& key) const {
        // Only text is split, and its parts stay text: "1, 3" gives "1" and "3", which Integer
        // converts later. Anything else goes through Array.
        if (!v.isString()) return Array(v, key);
        QJsonArray a;
        for (const QString& part : v.toString().split(u',', Qt::SkipEmptyParts)) a.append(part.trimmed());
        return a;
    }
    // The files of a list; empty entries are left out.
    QStringList Paths(const QJsonValue& v, const QString& key) const {
        QStringList files;
        // Array and not List: a single text is one file here, so a comma in a file name does not
        // cut it in two.
        const QJsonArray a = Array(v, key);
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QString file = Path(a[i], Indexed(key, i));
            if (!file.isEmpty()) files << file;
        }
        return files;
    }
    // A photo is either its file name alone or an object. Without a file it is refused, while
    // Paths just skips an empty entry. The known keys are taken out of the object first, so that
    // Extra holds only the rest.
    TSurveyPhoto Photo(const QJsonValue& v, const QString& key) const {
        TSurveyPhoto p;
        if (v.isString()) {
            p.File = Path(v, key);
        } else {
            QJsonObject o = Object(v, key);
            p.File = Path(o.take(QStringLiteral("File")), key + QStringLiteral(".File"));
            p.ByHand = Bool(o.take(QStringLiteral("ByHand")), key + QStringLiteral(".ByHand")).value_or(false);
            p.Extra = o;
        }
        if (p.File.isEmpty()) Refuse(key, TextId::SurveyExpectFile);
        return p;
    }
    std::vector<TSurveyPhoto> Photos(const QJsonValue& v, const QString& key) const {
        std::vector<TSurveyPhoto> photos;
        const QJsonArray a = Array(v, key);
        for (qsizetype i = 0; i < a.size(); ++i) photos.push_back(Photo(a[i], Indexed(key, i)));
        return photos;
    }
    // Missing, null or blank text gives the fallback; a word outside the table is refused and
    // never replaced by the fallback. The array's length is deduced, so a table can grow without a
    // change here.
    template <typename T, std::size_t N>
    T Choice(const QJsonValue& v, const QString& key, const std::pair<const char*, T> (&choices)[N], T fallback,
             TextId what) const {
        const QString t = Text(v, key).trimmed().toLower();
        if (t.isEmpty()) return fallback;
        for (const auto& [word, value] : choices)
            if (t == QLatin1String(word)) return value;
        Refuse(key, what);
    }
    // Counts from 1 for the reader of the message: the third place of the first recording is
    // Recordings[1].Places[3].
    static QString Indexed(const QString& key, qsizetype i) { return QStringLiteral("%1[%2]").arg(key).arg(i + 1); }

private:
    QDir m_dir;
    QString m_name;
};

// Reads by taking keys out of a copy of the object, so each key has to be taken before the
// remainder is stored in Extra near the end. A key read without being taken would be kept a second
// time there. The log is the one value a recording cannot do without.
TSurveyRecording ReadRecording(const TReader& r, const QJsonValue& value, const QString& key) {
    TSurveyRecording rec;
    QJsonObject o;
    if (value.isString()) o.insert(QStringLiteral("Log"), value);  // a recording named by its log alone
    else o = r.Object(value, key);
    const auto k = [&key](const char* name) { return key + u'.' + QLatin1String(name); };
    rec.LogFile = r.Path(o.take(QStringLiteral("Log")), k("Log"));
    if (rec.LogFile.isEmpty()) r.Refuse(k("Log"), TextId::SurveyExpectFile);
    rec.GpxFile = r.Path(o.take(QStringLiteral("Gpx")), k("Gpx"));
    rec.GpxShift = r.Number(o.take(QStringLiteral("GpxShift")), k("GpxShift"));
    rec.ViewFrom = r.Integer(o.take(QStringLiteral("From")), k("From"));
    rec.ViewTo = r.Integer(o.take(QStringLiteral("To")), k("To"));
    const QJsonValue show = o.take(QStringLiteral("Show"));
    // "all" is spelled out as the indices 0 to kMaxChannels - 1, whatever channels the recording
    // itself has; the file is not opened here. The survey is later written with that list in place
    // of the word.
    if (show.isString() && show.toString().trimmed().toLower() == u"all") {
        rec.Shown = std::vector<int>{};
        for (int c = 0; c < kMaxChannels; ++c) rec.Shown->push_back(c);
    } else if (!show.isUndefined() && !show.isNull()) {
        std::vector<int> channels;
        const QJsonArray list = r.List(show, k("Show"));
        for (qsizetype i = 0; i < list.size(); ++i) {
            const std::optional<int> c = r.Integer(list[i], k("Show"));
            // An empty entry is refused like one out of range, since an index into the channels
            // has no sensible default.
            if (!c || *c < 0 || *c >= kMaxChannels) r.Refuse(k("Show"), TextId::SurveyExpectChannels);
            channels.push_back(*c);
        }
        rec.Shown = channels;
    }
    // The defaults apply to missing and null values alike: channel 0 selected and -1 for Top.
    rec.Selected = r.Integer(o.take(QStringLiteral("Selected")), k("Selected")).value_or(0);
    rec.ManualTop = r.Integer(o.take(QStringLiteral("Top")), k("Top")).value_or(-1);
    const QJsonArray places = r.Array(o.take(QStringLiteral("Places")), k("Places"));
    for (qsizetype i = 0; i < places.size(); ++i) {
        const QString pk = TReader::Indexed(k("Places"), i);
        QJsonObject po = r.Object(places[i], pk);
        TSurveyPlace p;
        p.Time = r.DateTime(po.take(QStringLiteral("Time")), pk + QStringLiteral(".Time"));
        p.Number = r.Integer(po.take(QStringLiteral("Number")), pk + QStringLiteral(".Number")).value_or(0);
        // A place must be identified by a time or by a number from 1 up. Number falls back to 0
        // just above, so a place with neither ends here, and so does one with a negative number
        // and no time.
        if (p.Time == 0 && p.Number <= 0) r.Refuse(pk, TextId::SurveyExpectPlace);
        p.Comment = r.Text(po.take(QStringLiteral("Comment")), pk + QStringLiteral(".Comment"));
        p.Description = r.Text(po.take(QStringLiteral("Description")), pk + QStringLiteral(".Description"));
        p.Photos = r.Photos(po.take(QStringLiteral("Photos")), pk + QStringLiteral(".Photos"));
        p.Extra = po;
        rec.Places.push_back(std::move(p));
    }
    rec.Extra = o;
    return rec;
}

// "line 3, column 7" of a byte offset, for the message of a syntax error.
std::pair<int, int> LineAndColumn(const QByteArray& bytes, int offset) {
    int line = 1, column = 1;
    for (int i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++line, column = 1;
        else ++column;
    }
    return {line, column};
}

// A part's keys that were not read go back into its parent for the rewrite; a part without
// any is left out.
void PutBack(QJsonObject& parent, const QString& key, const QJsonObject& rest) {
    // The callers fetch the part with value() and not take(), so the full part still sits in the
    // parent. It has to be replaced or removed here, or keys already read would end up in Extra.
    if (rest.isEmpty()) parent.remove(key);
    else parent.insert(key, rest);
}

// Accepts an object or plain lines. Text() joins an array with line feeds, so a list and one text
// of several lines are split in the same way.
void ReadLetterhead(const TReader& r, QJsonObject& o, TSurveyLetterhead& l) {
    const QJsonValue letterhead = o.value(QStringLiteral("Letterhead"));
    if (letterhead.isArray() || letterhead.isString()) {
        // The lines in the order name, address, phone, web.
        const QStringList lines = r.Text(letterhead, QStringLiteral("Letterhead")).split(u'\n');
        QString* fields[] = {&l.Name, &l.Address, &l.Phone, &l.Web};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Lines past the fourth are appended to Web, so none is lost: a fifth line gives "web,
            // fifth". The first three fields receive one line each.
            QString& field = *fields[std::min<qsizetype>(i, 3)];
            field = field.isEmpty() ? lines[i] : field + QStringLiteral(", ") + lines[i];
        }
        // The lines have been used up entirely, so nothing of this form goes to Extra; the next
        // write produces the object form.
        o.remove(QStringLiteral("Letterhead"));
        return;
    }
    QJsonObject lo = r.Object(letterhead, QStringLiteral("Letterhead"));
    l.Name = r.Text(lo.take(QStringLiteral("Name")), QStringLiteral("Letterhead.Name"));
    l.Address = r.Text(lo.take(QStringLiteral("Address")), QStringLiteral("Letterhead.Address"));
    l.Phone = r.Text(lo.take(QStringLiteral("Phone")), QStringLiteral("Letterhead.Phone"));
    l.Web = r.Text(lo.take(QStringLiteral("Web")), QStringLiteral("Letterhead.Web"));
    PutBack(o, QStringLiteral("Letterhead"), lo);
}

// Without an "Instrument" key, Object gives an empty object, so the texts come out empty and the
// dates invalid instead of being refused.
void ReadInstrument(const TReader& r, QJsonObject& o, TReportInstrument& i) {
    QJsonObject in = r.Object(o.value(QStringLiteral("Instrument")), QStringLiteral("Instrument"));
    i.Device = r.Text(in.take(QStringLiteral("Device")), QStringLiteral("Instrument.Device"));
    i.Serial = r.Text(in.take(QStringLiteral("Serial")), QStringLiteral("Instrument.Serial"));
    i.Calibrated = r.Date(in.take(QStringLiteral("Calibrated")), QStringLiteral("Instrument.Calibrated"));
    i.CalibrationDue = r.Date(in.take(QStringLiteral("CalibrationDue")), QStringLiteral("Instrument.CalibrationDue"));
    i.Uncertainty = r.Text(in.take(QStringLiteral("Uncertainty")), QStringLiteral("Instrument.Uncertainty"));
    PutBack(o, QStringLiteral("Instrument"), in);
}

// "Sections": an object of flags, or the sections wanted as a list or in one text.
void ReadSections(const TReader& r, const QJsonValue& sections, TReportSections& flags) {
    // The object form changes only the flags it names and leaves the others at their defaults.
    // Lookup in a QJsonObject depends on case, hence the walk over its keys with each one
    // lower-cased. A section named with null is switched on.
    if (sections.isObject()) {
        const QJsonObject so = sections.toObject();
        for (int i = 0; i < kSectionCount; ++i) {
            const QString key = QLatin1String(kSectionNames[i]);
            for (auto it = so.begin(); it != so.end(); ++it)
                if (it.key().toLower() == key)
                    *SectionFlag(flags, i) = r.Bool(it.value(), QStringLiteral("Report.Sections.") + it.key()).value_or(true);
        }
        return;
    }
    if (sections.isUndefined() || sections.isNull()) return;
    // A list names all the sections wanted, so the defaults are cleared first and an empty list
    // switches everything off. A missing or null value has already returned above with the
    // defaults untouched.
    for (int i = 0; i < kSectionCount; ++i) *SectionFlag(flags, i) = false;
    for (const QJsonValue& v : r.List(sections, QStringLiteral("Report.Sections"))) {
        const QString word = r.Text(v, QStringLiteral("Report.Sections")).trimmed().toLower();
        bool known = false;
        for (int i = 0; i < kSectionCount; ++i)
            if (word == QLatin1String(kSectionNames[i])) *SectionFlag(flags, i) = known = true;
        if (!known) r.Refuse(QStringLiteral("Report.Sections"), TextId::SurveyExpectSections);
    }
}

void ReadReport(const TReader& r, QJsonObject& o, TSurvey& s) {
    // Works on copies from the inside out: Window and Compare are put back into report before
    // report is put back into o. In another order, their unread keys would be missing from Extra,
    // or keys already read would stay in it.
    QJsonObject report = r.Object(o.value(QStringLiteral("Report")), QStringLiteral("Report"));
    ReadSections(r, report.take(QStringLiteral("Sections")), s.Sections);
    s.Kind = r.Choice(report.take(QStringLiteral("Value")), QStringLiteral("Report.Value"), kKinds, TValueKind::Maximum,
                      TextId::SurveyExpectValueKind);
    QJsonObject window = r.Object(report.value(QStringLiteral("Window")), QStringLiteral("Report.Window"));
    // A missing window object leads to the same defaults as missing keys: not fixed, a delay of -3
    // and a duration of 2.9.
    s.FixedWindow = r.Bool(window.take(QStringLiteral("Fixed")), QStringLiteral("Report.Window.Fixed")).value_or(false);
    s.Delay = r.Number(window.take(QStringLiteral("Delay")), QStringLiteral("Report.Window.Delay")).value_or(-3);
    s.Duration = r.Number(window.take(QStringLiteral("Duration")), QStringLiteral("Report.Window.Duration")).value_or(2.9);
    // The dialog's and the command line's bounds.
    if (!(s.Delay >= -100 && s.Delay <= 100)) r.Refuse(QStringLiteral("Report.Window.Delay"), TextId::SurveyExpectDelay);
    // Both ends are included, so a duration of 0 is allowed. Written as a negation, the test would
    // refuse a not-a-number as well, for which every comparison is false.
    if (!(s.Duration >= 0 && s.Duration <= 100))
        r.Refuse(QStringLiteral("Report.Window.Duration"), TextId::SurveyExpectDuration);
    PutBack(report, QStringLiteral("Window"), window);
    s.Edges = r.Bool(report.take(QStringLiteral("Edges")), QStringLiteral("Report.Edges")).value_or(false);
    s.White = r.Bool(report.take(QStringLiteral("White")), QStringLiteral("Report.White")).value_or(false);
    const QString nights = r.Text(report.take(QStringLiteral("LongTermWindow")), QStringLiteral("Report.LongTermWindow"))
                               .trimmed();
    // Blank text leaves LongTermWindow as TSurvey initialises it; text that cannot be parsed is
    // refused and not replaced by that default.
    if (!nights.isEmpty()) {
        const std::optional<DailyWindow> daily = ParseDailyWindow(nights);
        if (!daily) r.Refuse(QStringLiteral("Report.LongTermWindow"), TextId::SurveyExpectDailyWindow);
        s.LongTermWindow = *daily;
    }
    QJsonObject compare = r.Object(report.value(QStringLiteral("Compare")), QStringLiteral("Report.Compare"));
    s.CompareFile = r.Path(compare.take(QStringLiteral("File")), QStringLiteral("Report.Compare.File"));
    s.CompareAfter = r.Bool(compare.take(QStringLiteral("After")), QStringLiteral("Report.Compare.After")).value_or(false);
    s.CompareAlignment = r.Choice(compare.take(QStringLiteral("Align")), QStringLiteral("Report.Compare.Align"), kAligns,
                                  CompareAlign::Start, TextId::SurveyExpectAlignment);
    PutBack(report, QStringLiteral("Compare"), compare);
    PutBack(o, QStringLiteral("Report"), report);
}

}  // namespace

// Blank fields give no line, so the result has zero to four lines and a line's position does not
// tell which field it came from.
QStringList TSurveyLetterhead::Lines() const {
    QStringList lines;
    for (const QString* s : {&Name, &Address, &Phone, &Web})
        if (!s->trimmed().isEmpty()) lines << s->trimmed();
    return lines;
}

// Only the first two letters count, so a region suffix drops out: "de-AT" is looked up as "de".
// The result is -1 for blank or unknown text, which ParseSurvey relies on to refuse a language.
int SurveyLanguage(const QString& code) {
    const QString c = code.trimmed().toLower().left(2);
    for (int lang : {int(LangGerman), int(LangEnglish), int(LangFrench), int(LangSpanish)})
        if (!c.isEmpty() && c == LanguageCode(lang)) return lang;
    return -1;
}

QByteArray SurveyJson(const TSurvey& s, const QString& folder) {
    const TWriter w(folder);
    QJsonObject o = s.Extra;
    // An older survey is raised to the current version, while one with a higher number keeps it,
    // because its Extra keys are written again along with it.
    o.insert(QStringLiteral("Version"), std::max(s.Version, kSurveyVersion));
    o.insert(QStringLiteral("Client"), s.Client);
    o.insert(QStringLiteral("Address"), s.Address);
    o.insert(QStringLiteral("Consultant"), s.Consultant);
    o.insert(QStringLiteral("Remarks"), s.Remarks);
    o.insert(QStringLiteral("Summary"), s.SummaryText);
    o.insert(QStringLiteral("Recommendations"), s.Recommendations);
    o.insert(QStringLiteral("Logo"), w.Path(s.LogoFile));
    // Extra may hold a Letterhead object with the keys that PutBack left there. Starting from it
    // keeps them; a missing one gives an empty object. Instrument, Report, Window, Compare and
    // Photos are built the same way.
    QJsonObject letterhead = o.value(QStringLiteral("Letterhead")).toObject();
    letterhead.insert(QStringLiteral("Name"), s.Letterhead.Name);
    letterhead.insert(QStringLiteral("Address"), s.Letterhead.Address);
    letterhead.insert(QStringLiteral("Phone"), s.Letterhead.Phone);
    letterhead.insert(QStringLiteral("Web"), s.Letterhead.Web);
    o.insert(QStringLiteral("Letterhead"), letterhead);
    QJsonObject instrument = o.value(QStringLiteral("Instrument")).toObject();
    instrument.insert(QStringLiteral("Device"), s.Instrument.Device);
    instrument.insert(QStringLiteral("Serial"), s.Instrument.Serial);
    instrument.insert(QStringLiteral("Calibrated"), DateValue(s.Instrument.Calibrated));
    instrument.insert(QStringLiteral("CalibrationDue"), DateValue(s.Instrument.CalibrationDue));
    instrument.insert(QStringLiteral("Uncertainty"), s.Instrument.Uncertainty);
    o.insert(QStringLiteral("Instrument"), instrument);
    o.insert(QStringLiteral("Language"), s.Language.isEmpty() ? QJsonValue() : QJsonValue(s.Language));
    for (const auto& [word, value] : kReferences)
        if (value == s.Reference) o.insert(QStringLiteral("Reference"), QLatin1String(word));

    QJsonObject report = o.value(QStringLiteral("Report")).toObject();
    // Written as a list, which the reader takes as complete: sections not named are switched off.
    // So the flags come back the same even if the defaults change.
    QJsonArray sections;
    // SectionFlag hands out a pointer for writing, so it needs a copy of the const survey's flags.
    TReportSections flags = s.Sections;
    for (int i = 0; i < kSectionCount; ++i)
        if (*SectionFlag(flags, i)) sections.append(QLatin1String(kSectionNames[i]));
    report.insert(QStringLiteral("Sections"), sections);
    for (const auto& [word, value] : kKinds)
        if (value == s.Kind) report.insert(QStringLiteral("Value"), QLatin1String(word));
    QJsonObject window = report.value(QStringLiteral("Window")).toObject();
    window.insert(QStringLiteral("Fixed"), s.FixedWindow);
    window.insert(QStringLiteral("Delay"), s.Delay);
    window.insert(QStringLiteral("Duration"), s.Duration);
    report.insert(QStringLiteral("Window"), window);
    report.insert(QStringLiteral("Edges"), s.Edges);
    report.insert(QStringLiteral("White"), s.White);
    report.insert(QStringLiteral("LongTermWindow"), DailyWindowText(s.LongTermWindow));
    QJsonObject compare = report.value(QStringLiteral("Compare")).toObject();
    compare.insert(QStringLiteral("File"), w.Path(s.CompareFile));
    compare.insert(QStringLiteral("After"), s.CompareAfter);
    for (const auto& [word, value] : kAligns)
        if (value == s.CompareAlignment) compare.insert(QStringLiteral("Align"), QLatin1String(word));
    report.insert(QStringLiteral("Compare"), compare);
    o.insert(QStringLiteral("Report"), report);

    QJsonArray recordings;
    for (const TSurveyRecording& r : s.Recordings) recordings.append(RecordingObject(w, r));
    o.insert(QStringLiteral("Recordings"), recordings);
    o.insert(QStringLiteral("MultiPoint"), w.Paths(s.MultiPointFiles));
    QJsonObject photos = o.value(QStringLiteral("Photos")).toObject();
    photos.insert(QStringLiteral("Folder"), w.Path(s.PhotoFolder));
    photos.insert(QStringLiteral("Shift"), s.PhotoShift);
    photos.insert(QStringLiteral("Unplaced"), w.Photos(s.Unplaced));
    o.insert(QStringLiteral("Photos"), photos);
    o.insert(QStringLiteral("Outputs"), w.Paths(s.Outputs));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Either returns a complete survey or throws a KavError. The folder must be the one the survey's
// paths are relative to; the name is used in messages only.
TSurvey ParseSurvey(const QByteArray& json, const QString& folder, const QString& name) {
    QJsonParseError error;
    // A byte-order mark before the text, as some editors save it.
    const QByteArray text = json.startsWith("\xEF\xBB\xBF") ? json.mid(3) : json;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        // The offset counts from the text without its byte-order mark, so the position is looked
        // up in text and not in json.
        const auto [line, column] = LineAndColumn(text, error.offset);
        throw KavError(Tr(TextId::SurveyNotJson).arg(name).arg(line).arg(column));
    }
    if (!doc.isObject()) throw KavError(Tr(TextId::SurveyNotASurvey).arg(name));
    QJsonObject o = doc.object();
    if (!o.contains(QStringLiteral("Version")) && !o.contains(QStringLiteral("Recordings")))
        throw KavError(Tr(TextId::SurveyNotASurvey).arg(name));
    const TReader r(folder, name);
    TSurvey s;
    // A missing version is taken as the current one, provided the file has Recordings. Numbers
    // below 1 are refused, while higher ones than this code knows are read and kept.
    const std::optional<int> version = r.Integer(o.take(QStringLiteral("Version")), QStringLiteral("Version"));
    if (version && *version < 1) r.Refuse(QStringLiteral("Version"), TextId::SurveyExpectWholeNumber);
    s.Version = version.value_or(kSurveyVersion);
    // Takes the key out of o as it reads, and names the same key in an error. It must not be
    // called twice for one key: the second call would find nothing and return empty text.
    const auto text_ = [&](const char* key) { return r.Text(o.take(QLatin1String(key)), QLatin1String(key)); };
    s.Client = text_("Client");
    s.Address = text_("Address");
    s.Consultant = text_("Consultant");
    s.Remarks = text_("Remarks");
    s.SummaryText = text_("Summary");
    s.Recommendations = text_("Recommendations");
    s.LogoFile = r.Path(o.take(QStringLiteral("Logo")), QStringLiteral("Logo"));

    ReadLetterhead(r, o, s.Letterhead);
    ReadInstrument(r, o, s.Instrument);

    const QString language = text_("Language").trimmed();
    if (!language.isEmpty() && SurveyLanguage(language) < 0)
        r.Refuse(QStringLiteral("Language"), TextId::SurveyExpectLanguage);
    // Stored as the plain code and no longer as typed, so the rest of the program and the next
    // write see one spelling per language.
    s.Language = language.isEmpty() ? QString() : LanguageCode(SurveyLanguage(language));
    s.Reference = r.Choice(o.take(QStringLiteral("Reference")), QStringLiteral("Reference"), kReferences,
                           TReportReference::None, TextId::SurveyExpectReference);

    ReadReport(r, o, s);

    const QJsonArray recordings = r.Array(o.take(QStringLiteral("Recordings")), QStringLiteral("Recordings"));
    for (qsizetype i = 0; i < recordings.size(); ++i)
        s.Recordings.push_back(ReadRecording(r, recordings[i], TReader::Indexed(QStringLiteral("Recordings"), i)));
    s.MultiPointFiles = r.Paths(o.take(QStringLiteral("MultiPoint")), QStringLiteral("MultiPoint"));
    QJsonObject photos = r.Object(o.value(QStringLiteral("Photos")), QStringLiteral("Photos"));
    s.PhotoFolder = r.Path(photos.take(QStringLiteral("Folder")), QStringLiteral("Photos.Folder"));
    s.PhotoShift = r.Number(photos.take(QStringLiteral("Shift")), QStringLiteral("Photos.Shift")).value_or(0);
    s.Unplaced = r.Photos(photos.take(QStringLiteral("Unplaced")), QStringLiteral("Photos.Unplaced"));
    PutBack(o, QStringLiteral("Photos"), photos);
    s.Outputs = r.Paths(o.take(QStringLiteral("Outputs")), QStringLiteral("Outputs"));
    // Has to come after the last take and PutBack, since whatever o still holds at this point is
    // what SurveyJson writes back as unread.
    s.Extra = o;
    return s;
}

TSurvey ReadSurveyFile(const QString& path) {
    // The size limit is handed to the reading step, ahead of any parsing. The folder is passed as
    // an absolute path, so the file names in the survey do not depend on the current directory.
    const QByteArray bytes = ReadFileLimited(path, kSurveyMaxBytes, Tr(TextId::SurveyFileWhat));
    return ParseSurvey(bytes, QFileInfo(path).absolutePath(), DisplayFileName(QFileInfo(path).fileName()));
}

void WriteSurveyFile(const TSurvey& survey, const QString& path) {
    // The JSON is built completely before the writing starts, so a path that cannot be named
    // throws while an existing file is still untouched. Paths are made relative to the folder of
    // the new file, which may differ from the one the survey was read from.
    WriteFileAtomically(path, SurveyJson(survey, QFileInfo(path).absolutePath()));
}

}  // namespace kav
