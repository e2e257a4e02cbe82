/*
 * Describes the device's settings in tables and turns chosen values into the records of a
 * CONFIG.KAV file. Keys and option texts are looked up in the tables to give setting indexes and
 * numbers; TConfigKAV holds one value per setting plus the switch and clock times. WriteToFile
 * reads the present file, has FileBytes build the complete new content in memory, and only then
 * replaces the file. The last functions look for the drive or mounted card that holds such a file.
 */
#include "core/config/configkav.h"

#include "core/config/expertmode.h"
#include "core/base/atomicfile.h"
#include "core/base/inputfile.h"
#include "core/model/datetime.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cmath>

namespace kav {
namespace {

// clang-format off
const std::array<TSettingDef, kSettingCount> kSettings = {{
    {"eNix",             -1,   0,     0, 0, false, 0},
    {"eMesMagFlussd",   223, 257,     1, 1, true, kKindChoice},
    {"eErgLEDModus",    160, 262,     1, 2, true, kKindChoice},
    {"eErgTausend",     155, 261,   127, 4, true, kKindChoice},
    {"eHochpass",       147, 256,   255, 2, true, kKindChoice},
    {"eAPO",            197, 280,     3, 3, true, kKindChoice},
    {"eHolster",        149, 258,     1, 3, true, kKindChoice},
    {"eErgLogwann",     238, 260,   255, 3, true, kKindChoice},
    {"eLogMitMax",      210, 270,   255, 4, true, kKindChoice},
    {"eLog3d",          138, 266,   255, 4, true, kKindChoice},
    {"eLogIso",         184, 274,   255, 4, true, kKindChoice},
    {"eMesExtIn",       190, 267,   255, 4, true, kKindChoice},
    {"eMesHFAnz",       272, 268,   255, 4, true, kKindChoice},
    {"eLogMitMax",      138, 264,   255, 4, true, kKindChoice},
    {"eLaden",          209, 269,   255, 4, true, kKindChoice},
    {"eXYZsbew",        210, 270,   255, 4, true, kKindChoice},
    {"eMKdat",          190, 271,   255, 4, true, kKindChoice},
    {"eMKsBew",         210, 272,   255, 4, true, kKindChoice},
    {"ebelPowerlog",    238, 273,   255, 4, true, kKindChoice},
    {"eTestModi259",     27, 259,   255, 4, true, kKindChoice},
    {"etemp275",          0, 275, 65535, 4, true, kKindNumber},
    {"eLautls276",      263, 276,    15, 4, true, kKindNumber},
    {"eLautkh277",      264, 277,    15, 4, true, kKindNumber},
    {"elog278",         138, 278, 65535, 4, true, kKindNumber},
    {"eBatKap279",        0, 279, 65535, 4, true, kKindNumber},
    {"eGefMesgAulz281", 295, 281,     3, 2, true, kKindChoice},
    {"eRadio282",         0, 282, 65535, 4, true, kKindNumber},
    {"eSelbsttest283",    0, 283, 65535, 4, true, kKindNumber},
}};

// The first number is a setting's index in kSettings (8 is the first eLogMitMax row), so inserting
// or moving rows there reassigns these options. The order here is also the order in which
// OptionRowsOf lists them.
const std::array<TOptionDef, kOptionCount> kOptions = {{
    {8, "mittelwert", 0, 217, nullptr},
    {8, "maximum", 1, 218, nullptr},
    {9, "mag", 0, 223, nullptr},
    {9, "elf", 1, 224, nullptr},
    {10, "niw", 0, 221, nullptr},
    {10, "asa", 1, 222, nullptr},
    {1, "nT", 0, 0, "nT"},
    {1, "mG", 1, 0, "mG"},
    {11, "mv", 0, 0, "mV"},
    {11, "vm", 1, 200, nullptr},
    {11, "uT", 2, 201, nullptr},
    {11, "2u", 3, 202, nullptr},
    {11, "20u", 4, 203, nullptr},
    {11, "200u", 5, 204, nullptr},
    {11, "2000u", 6, 205, nullptr},
    {11, "20m", 7, 206, nullptr},
    {12, "wm", 0, 0, "W/m\u00b2"},
    {12, "vm", 1, 0, "V/m"},
    {2, "aktive", 0, 207, nullptr},
    {2, "prozent", 1, 208, nullptr},
    {3, "aus", 0, 273, nullptr},
    {3, "-", 64, 166, nullptr},
    {3, "t", 120, 167, nullptr},
    {3, "H", 118, 168, nullptr},
    {3, "komma", 82, 169, nullptr},
    {7, "ohne", 0, 242, nullptr},
    {7, "mit", 1, 241, nullptr},
    {6, "ohne", 0, 249, nullptr},
    {6, "mit", 1, 248, nullptr},
    {4, "5", 0, 259, nullptr},
    {4, "16", 1, 257, nullptr},
    {4, "50", 2, 256, nullptr},
    {4, "mix", 3, 258, nullptr},
    {5, "off", 0, 265, nullptr},
    {5, "6060", 1, 266, nullptr},
    {5, "6015", 2, 267, nullptr},
    {5, "3005", 3, 268, nullptr},
    {13, "100 ms", 0, 0, "100 ms"},
    {13, "500 ms", 5, 0, "500 ms"},
    {13, "1 s", 10, 0, "1 s"},
    {13, "10 s", 100, 0, "10 s"},
    {14, "80", 205, 252, nullptr},
    {14, "100", 255, 253, nullptr},
    {15, "trms", 0, 226, nullptr},
    {15, "peak", 1, 227, nullptr},
    {16, "eyoas", 0, 230, nullptr},
    {16, "zmag", 1, 231, nullptr},
    {16, "hfamb", 2, 232, nullptr},
    {16, "esond", 3, 233, nullptr},
    {16, "msond", 4, 234, nullptr},
    {17, "trms", 0, 226, nullptr},
    {17, "peak", 1, 227, nullptr},
    {18, "schalter", 0, 243, nullptr},
    {18, "oben", 1, 244, nullptr},
    {19, "keiner", 0, 0, "Keiner"},
    {19, "kaldaten", 1, 0, "KalDaten"},
    {25, "kuerzer", 0, 292, nullptr},
    {25, "mittel", 2, 293, nullptr},
    {25, "laenger", 3, 294, nullptr},
}};
// clang-format on

const std::array<TGroupDef, kGroupCount> kGroups = {{
    {-1, kPageNone},
    {64, kPageDevice},
    {254, kPageDevice},
    {195, kPageDevice},
    {151, kPageExpert},
}};

constexpr TDateTime kDeviceEpoch = 29221.0;  // 1980-01-01 00:00:00
// The largest count of seconds a 32-bit field holds, about 49710 days after the epoch.
constexpr double kLastDeviceSecond = 4294967295.0;

constexpr std::uint8_t kRecordSetting = 0x40;
constexpr std::uint8_t kRecordSwitchOn = 0x10;
constexpr std::uint8_t kRecordSwitchOff = 0x20;
constexpr std::uint8_t kRecordClock = 0x90;
constexpr std::uint8_t kRecordKept = 0xA0;

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12. Higher bits are
// dropped silently, so callers must check the range.
void Put16(char* p, std::uint32_t v) {
    p[0] = char(v & 0xff);
    p[1] = char((v >> 8) & 0xff);
}
void Put32(char* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = char((v >> (8 * k)) & 0xff);
}

// Lays out one record: four 16-bit fields at offsets 0, 2, 4 and 6, the type at 11 and a 32-bit
// time at 12; bytes 8 to 10 stay zero. FileBytes relies on the type's offset when it looks for
// records to keep.
void AppendRecord(QByteArray& out, std::uint32_t device, std::uint32_t value, std::uint32_t param1, std::uint32_t param2,
                  std::uint8_t type, std::uint32_t time) {
    char r[kConfigRecordSize] = {};
    Put16(r, device);
    Put16(r + 2, value);
    Put16(r + 4, param1);
    Put16(r + 6, param2);
    r[11] = char(type);
    Put32(r + 12, time);
    out.append(r, kConfigRecordSize);
}

// DeviceSeconds also passes NaN and infinity here for its message, and these have no calendar
// date.
QString DateTimeText(TDateTime t) {
    if (!std::isfinite(t)) return Tr(TextId::ConfigNoDate);
    return ToQDateTime(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The present content of the file, when there is one; only its whole 0xA0 records are kept.
QByteArray ExistingContent(const QString& fileName) {
    // exists() is false for a dangling link: the writer then creates the file.
    if (!QFileInfo::exists(fileName)) return {};
    // A file that is too large or not regular throws here, which stops the write before its kept
    // records could be lost.
    return ReadFileLimited(fileName, kMaxConfigFileBytes, Tr(TextId::WhatConfigurationFile));
}

}  // namespace

const std::array<TSettingDef, kSettingCount>& SettingTable() { return kSettings; }
const std::array<TOptionDef, kOptionCount>& OptionTable() { return kOptions; }
const std::array<TGroupDef, kGroupCount>& GroupTable() { return kGroups; }

QString SettingCaption(int setting) {
    // Row 0 has no caption message and carries -1, which must not reach Msg.
    if (setting < 0 || setting >= kSettingCount || kSettings[std::size_t(setting)].CaptionMsg < 0) return {};
    return Msg(kSettings[std::size_t(setting)].CaptionMsg);
}

QString OptionCaption(const TOptionDef& option) {
    // A literal wins over the message number; rows that have one carry 0 as their number.
    return option.Literal ? QString::fromUtf8(option.Literal) : Msg(option.CaptionMsg);
}

QString GroupCaption(int group) {
    if (group < 0 || group >= kGroupCount || kGroups[std::size_t(group)].CaptionMsg < 0) return {};
    return Msg(kGroups[std::size_t(group)].CaptionMsg);
}

QString PageCaption(int pageKind) {
    if (pageKind == kPageDevice) return Msg(MsgId::DeviceSettings);
    if (pageKind == kPageExpert) return Msg(MsgId::To);
    return {};
}

QString PageKindName(int pageKind) {
    switch (pageKind) {
    case kPageAll: return QStringLiteral("ALL");
    case kPageNone: return QStringLiteral("NIX");
    case kPageDevice: return QStringLiteral("gereinst");
    case kPageExpert: return QStringLiteral("intern");
    default: return {};
    }
}

// Goes from the setting to its group and from there to the page: eErgTausend is in group 4, an
// expert page. FileBytes uses this to leave expert settings out, so a changed group also changes
// what is written.
int PageKindOfSetting(int setting) {
    if (setting < 0 || setting >= kSettingCount) return kPageNone;
    return kGroups[std::size_t(kSettings[std::size_t(setting)].Group)].PageKind;
}

std::vector<int> OptionRowsOf(int setting) {
    std::vector<int> rows;
    for (int i = 0; i < kOptionCount; ++i)
        if (kOptions[std::size_t(i)].Setting == setting) rows.push_back(i);
    return rows;
}

// A value without an option row is given as its decimal number, as for the settings that have no
// options at all.
QString OptionKey(int setting, int value) {
    for (const TOptionDef& o : kOptions)
        if (o.Setting == setting && o.Value == value) return QString::fromUtf8(o.Key);
    return QString::number(value);
}

int OptionValue(int setting, const QString& text) {
    // Keys are tried before numbers because some look like numbers: for setting 4 the text "16"
    // means value 1, not 16.
    for (const TOptionDef& o : kOptions)
        if (o.Setting == setting && text == QLatin1String(o.Key)) return o.Value;
    // Text starting with neither a minus nor a digit counts as 0 without complaint, whereas "12x"
    // gets past this line and throws below.
    if (text.isEmpty() || !(text.front() == u'-' || text.front().isDigit())) return 0;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) throw KavError(Tr(TextId::ConfigNotAnInteger).arg(text));
    return v;
}

int SettingIndex(const QString& key) {
    // Searched from the end, so a repeated key finds its later row: eLogMitMax gives 13, not 8. An
    // unknown key gives 0, the eNix row, which FileBytes never writes because its range is 0.
    for (int i = kSettingCount - 1; i >= 0; --i)
        if (key == QLatin1String(kSettings[std::size_t(i)].Key)) return i;
    return 0;
}

int PageKindIndex(const QString& text) {
    // Relies on the page kinds being consecutive numbers from kPageAll to kPageExpert.
    for (int k = kPageAll; k <= kPageExpert; ++k)
        if (text == PageKindName(k)) return k;
    return kPageNone;
}

// The setting must be a valid table index, as it is not checked here. -1 is accepted beside
// 0..Range because FileBytes takes a negative value as "leave this setting out"; eErgLEDModus,
// with range 1, accepts -1, 0 and 1.
QString SettingValueProblem(int setting, int value, const QString& valueText) {
    const int range = kSettings[std::size_t(setting)].Range;
    if (value >= -1 && value <= range) return {};
    return Tr(TextId::ConfigValueOutOfRange).arg(QLatin1String(kSettings[std::size_t(setting)].Key), valueText).arg(range);
}

TDateTime LastDeviceDateTime() { return kDeviceEpoch + kLastDeviceSecond / 86400.0; }

std::uint32_t DeviceSeconds(TDateTime t) {
    // Times up to the epoch become 0. NaN fails this comparison and goes on to the check below,
    // which must precede the cast: converting a double outside the integer's range is undefined.
    if (t <= kDeviceEpoch) return 0;
    // Fractions of a day seldom hold whole seconds exactly, so cutting off could lose one. One day
    // and one second after the epoch gives 86401.
    const double s = std::nearbyint((t - kDeviceEpoch) * 86400.0);
    if (!(s <= kLastDeviceSecond))  // NaN included
        throw KavError(Tr(TextId::ConfigPastLastClockTime).arg(DateTimeText(t), DateTimeText(LastDeviceDateTime())));
    return std::uint32_t(s);
}

// The clock time is that of construction, so an object kept for a while writes an old time unless
// ClockTime is set again.
TConfigKAV::TConfigKAV() : ClockTime(NowDateTime()) {}

// Builds the whole file in a fixed order: records kept from the existing content, settings in
// table order, switch times, and the clock record last. It throws on a value or time that does not
// fit and touches no file itself.
QByteArray TConfigKAV::FileBytes(const QByteArray& existing, bool expert) const {
    QByteArray out;
    // Steps by whole records; a shorter rest at the end of the existing content is dropped.
    for (qsizetype at = 0; at + kConfigRecordSize <= existing.size(); at += kConfigRecordSize)
        if (std::uint8_t(existing[at + 11]) == kRecordKept) out.append(existing.constData() + at, kConfigRecordSize);

    for (int s = 0; s < kSettingCount; ++s) {
        const TSettingDef& def = kSettings[std::size_t(s)];
        const int value = SettingValues[std::size_t(s)];
        // Three kinds of setting get no record: expert ones outside expert mode, the placeholder
        // row with range 0, and those with a negative value.
        if ((PageKindOfSetting(s) == kPageExpert && !expert) || def.Range == 0 || value < 0) continue;
        // The field has 16 bits, and Put16 would turn 65536 into 0. This is a wider limit than the
        // setting's own Range, which SettingValueProblem tests.
        if (value > 0xffff)
            throw KavError(
                Tr(TextId::ConfigDeviceValueOutOfRange).arg(QLatin1String(def.Key)).arg(def.DeviceNumber).arg(value));
        AppendRecord(out, def.DeviceNumber, std::uint32_t(value), def.Range, def.Range, kRecordSetting, 0xffffffffu);
    }

    // Zero means no time. The off time counts only together with an on time: alone it produces no
    // record. With both set, two more setting records carry the off time.
    if (SwitchOnTime != 0) {
        AppendRecord(out, 0, 0, 0, 0, kRecordSwitchOn, SwitchOnTime);
        if (SwitchOffTime != 0) {
            AppendRecord(out, 0, 0, 0, 0, kRecordSwitchOff, SwitchOffTime);
            AppendRecord(out, 19, 0, 0, 2, kRecordSetting, SwitchOffTime);
            AppendRecord(out, 22, 0, 0, 1, kRecordSetting, SwitchOffTime);
        }
    }

    // Built by hand because its layout differs from AppendRecord's: the 32-bit clock time lies at
    // offset 0, where other records hold two 16-bit fields, and offset 12 takes a fixed value.
    char clock[kConfigRecordSize] = {};
    Put32(clock, DeviceSeconds(ClockTime));
    clock[11] = char(kRecordClock);
    Put32(clock + 12, 0xfffffffeu);
    out.append(clock, kConfigRecordSize);
    return out;
}

// Asks for the expert mode at the moment of writing, so a change since the values were set decides
// which settings go out.
void TConfigKAV::WriteToFile(const QString& fileName) const { WriteToFile(fileName, ExpertMode()); }

void TConfigKAV::WriteToFile(const QString& fileName, bool expert) const {
    // Everything that can be refused is refused before the card is touched.
    const QByteArray bytes = FileBytes(ExistingContent(fileName), expert);

    // The card may be pulled right after the window reports success.
    WriteFileAtomically(fileName, bytes, TAtomicFile::Sync::Durable);
}

QString DriveConfigPath(const QString& exePath) {
    // Only a path with a drive letter qualifies; the size test also guards the access to the
    // second character. "E:\x.exe" leads to "E:\CONFIG.KAV".
    if (exePath.size() <= 2 || exePath[1] != u':') return {};
    const QString path = exePath.left(1) + QStringLiteral(":\\CONFIG.KAV");
    return QFile::exists(path) ? path : QString();
}

QStringList RemovableMountPoints() {
    const QString user = qEnvironmentVariable("USER");
    QStringList roots = {QStringLiteral("/media/"), QStringLiteral("/run/media/")};
    // Needed beside the general roots because a card at /media/$USER/CARD is not directly below
    // /media/ and would fail the slash test there.
    if (!user.isEmpty()) roots << QStringLiteral("/media/%1/").arg(user) << QStringLiteral("/run/media/%1/").arg(user);
    QStringList points;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady()) continue;
        const QString root = v.rootPath();
        for (const QString& r : roots) {
            // Directly below a root: /media/$USER/CARD, /media/CARD.
            if (root.startsWith(r) && !root.mid(r.size()).contains(u'/') && root.size() > r.size()) {
                points << root;
                break;
            }
        }
    }
    points.removeDuplicates();
    return points;
}

QString CardDirectory(const QStringList& mountPoints) {
    QString found;
    int count = 0;
    for (const QString& m : mountPoints) {
        // QDir matches names without regard to case by default, so config.kav counts too; a
        // directory of that name does not.
        const QStringList hits = QDir(m).entryList({QStringLiteral("CONFIG.KAV")}, QDir::Files, QDir::NoSort);
        if (hits.isEmpty()) continue;
        ++count;
        found = m;
    }
    // With two cards the choice would be a guess, so the result is empty, just as with none.
    return count == 1 ? found : QString();
}

}  // namespace kav
