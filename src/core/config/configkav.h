#pragma once
// The analyser's configuration: the tables of every setting it knows (device number, range,
// choices), the record the settings editor fills, and the binary CONFIG.KAV it reads from the card.

#include "core/base/kavtypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace kav {

constexpr int kSettingCount = 28;
constexpr int kOptionCount = 59;
constexpr int kGroupCount = 5;
constexpr int kConfigRecordSize = 16;

// Page kinds: -1 all pages (applying presets), 0 none, 1 device settings, 2 expert page.
constexpr int kPageAll = -1;
constexpr int kPageNone = 0;
constexpr int kPageDevice = 1;
constexpr int kPageExpert = 2;

// Setting-table kinds.
constexpr int kKindChoice = 1;
constexpr int kKindNumber = 2;

struct TSettingDef {
    const char* Key;  // the name in the presets file
    int CaptionMsg;   // message row, -1 for none
    std::uint16_t DeviceNumber;
    std::uint16_t Range;  // written into both parameter words; 0 = never written
    int Group;
    bool Editable;
    int Kind;  // kKindChoice, kKindNumber (0 for the placeholder)
};

struct TOptionDef {
    int Setting;
    const char* Key;      // the name in the presets file
    int Value;            // stored in SettingValues and written to the file
    int CaptionMsg;       // message row, or 0 when Literal is the caption
    const char* Literal;  // UTF-8 caption, nullptr when CaptionMsg is used
};

struct TGroupDef {
    int CaptionMsg;  // -1 for none
    int PageKind;
};

const std::array<TSettingDef, kSettingCount>& SettingTable();
const std::array<TOptionDef, kOptionCount>& OptionTable();
const std::array<TGroupDef, kGroupCount>& GroupTable();

// Caption of a setting (empty for the placeholder), an option, a group and a page kind, in the
// current language.
QString SettingCaption(int setting);
QString OptionCaption(const TOptionDef& option);
QString GroupCaption(int group);
QString PageCaption(int pageKind);
// "ALL", "NIX", "gereinst", "intern"; empty outside -1..2.
QString PageKindName(int pageKind);

// The page kind of the group of a setting.
int PageKindOfSetting(int setting);
// The option rows of a setting in choice order (indices into OptionTable()).
std::vector<int> OptionRowsOf(int setting);

// The key of the option of `setting` with `value`; the value in decimal when there is none.
QString OptionKey(int setting, int value);
// The value of the option of `setting` whose key is `text` (case-sensitive); else a text that
// begins with "-" or a digit as a whole number (KavError when it is none), else 0.
int OptionValue(int setting, const QString& text);
// The last setting whose key is `key`; 0 when none.
int SettingIndex(const QString& key);
// -1..2 for "ALL", "NIX", "gereinst", "intern"; 0 for anything else.
int PageKindIndex(const QString& text);

// Empty when `value` fits the setting (-1, "not set", up to its range word); else the refusal
// that the CLI and the settings window both show, e.g. "eAPO=200: the value must lie between -1 and 3".
QString SettingValueProblem(int setting, int value, const QString& valueText);

// An existing CONFIG.KAV larger than this is refused: the card file holds a few dozen records,
// and its 0xA0 records are copied into the new one.
constexpr qint64 kMaxConfigFileBytes = 1 << 20;

// Whole seconds since 1980-01-01 00:00:00 (local, as stored); 0 at or before it. Throws KavError
// past 2116-02-07 06:28:15, the last instant the device's 32-bit clock holds.
std::uint32_t DeviceSeconds(TDateTime t);
// The largest date-time DeviceSeconds accepts.
TDateTime LastDeviceDateTime();

class TConfigKAV {
public:
    TConfigKAV();  // ClockTime = now, every value 0, no timer

    TDateTime ClockTime;
    std::array<int, kSettingCount> SettingValues{};
    std::uint32_t SwitchOnTime = 0;
    std::uint32_t SwitchOffTime = 0;

    void SetSwitchOn(TDateTime t) { SwitchOnTime = DeviceSeconds(t); }
    void SetSwitchOff(TDateTime t) { SwitchOffTime = DeviceSeconds(t); }

    // The file's new content: the whole 0xA0 records of `existing` in their order, then the
    // settings (the expert page's only when `expert`), the timer and the clock record.
    // Throws KavError for a value that does not fit in 16 bits or a clock out of range.
    QByteArray FileBytes(const QByteArray& existing, bool expert) const;

    // Writes fileName as FileBytes of its present content with ExpertMode(). The new file is
    // written beside it, flushed to the device and renamed over it, so a failure leaves the old
    // file as it was. Throws KavError naming the file and the reason, also for an existing
    // fileName that is no regular file or is larger than kMaxConfigFileBytes.
    void WriteToFile(const QString& fileName) const;
    void WriteToFile(const QString& fileName, bool expert) const;
};

// Where the save flow writes without asking when the program runs from the analyser's card: for
// an executable path with a drive letter ("E:..."), that drive's CONFIG.KAV if it exists; else empty.
QString DriveConfigPath(const QString& exePath);

// The mount points of removable media: the directories mounted under /media/$USER,
// /run/media/$USER or /media.
QStringList RemovableMountPoints();
// The one mount point among `mountPoints` that holds a CONFIG.KAV (any letter case); empty when
// none or several do.
QString CardDirectory(const QStringList& mountPoints);

}  // namespace kav
