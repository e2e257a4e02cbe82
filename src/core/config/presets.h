#pragma once
// Named presets of the settings pages: the program-wide list (factory preset first), its text
// file "KAVsoft.ini" (one preset per line, comma-separated key=value items) and the older
// "KAVset.set".

#include "core/config/configkav.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace kav {

inline const QString kPresetsFileName = QStringLiteral("KAVsoft.ini");
inline const QString kLegacyPresetsFileName = QStringLiteral("KAVset.set");

struct TPreset {
    int PageKind = kPageNone;  // 0 marks a deleted preset
    std::array<int, kSettingCount> SettingValues{};
    QString Name;
    qint32 ID1 = 0;
    qint32 ID2 = 0;
    // Items of its file line that name no setting (written by a later version, or by hand): they
    // mean nothing here but are written back after the settings, so that nothing is lost.
    QStringList ExtraItems;
};

// The program-wide list, in insertion order. Deleting a preset sets its PageKind to 0.
std::vector<TPreset>& Presets();

// Appends a preset with every value 0.
TPreset& AddPreset(int pageKind, const QString& name, qint32 id1, qint32 id2);
// Name, kind and identifiers equal, and the values of the settings of a's page kind.
bool PresetsEqual(const TPreset& a, const TPreset& b);
// Appends a copy unless an equal preset is in the list; true when it was appended.
bool AddPresetIfNew(const TPreset& preset);

// The factory setting of the device settings page, named in the current language.
TPreset FactoryPreset();

// The presets of one page kind in list order (the entries of that page's selector).
std::vector<TPreset*> PresetsOfKind(int pageKind);

// The file line of a preset: NAME, PAGE, ID1, ID2, then the keys of the settings of its page.
QString PresetToLine(const TPreset& preset);
// A preset read from a line; nullopt with the reason in *why for a line that cannot be one
// (missing or unreadable ID1/ID2, unreadable value of a setting, unbalanced quote, control bytes).
// Items whose key is no setting key, and items without "=", are kept in ExtraItems.
std::optional<TPreset> PresetFromLine(const QString& line, QString* why = nullptr);

// The largest presets file that is read (about 100 000 presets).
constexpr qint64 kMaxPresetsFileBytes = 16 << 20;

// Reads every line of an existing file into the list (AddPresetIfNew). Lines that cannot be
// presets are kept as they are and written back by SavePresets; the result names each as
// "file:line: reason", and each ignored item too. A file that cannot be read (no regular file,
// larger than kMaxPresetsFileBytes) gives one such text, changes nothing, and stops SavePresets
// from replacing it.
QStringList LoadPresets(const QString& fileName);

// The folder of the presets file when none is named: the working folder when it holds KAVsoft.ini
// (or, without one anywhere, KAVset.set), else $XDG_CONFIG_HOME/KAVsoft (empty = working folder).
QString DefaultPresetsDir();
// The folder InitPresets read from; SavePresets() writes there.
QString PresetsDir();

// Writes the list (deleted ones left out, lines equal but for letter case once), then the unread
// lines, to dir/KAVsoft.ini atomically (dir empty: PresetsDir(), created when missing), then
// deletes dir/KAVset.set. Throws KavError naming the
// file and the reason; the list is kept either way. Refuses (KavError) when the file read at
// start-up could not be read, so that its presets are not replaced by the list.
void SavePresets(const QString& dir = QString());

// Puts the values of `preset` for the settings of its page kind (all pages for kind -1) into
// `values`. A value outside a setting's range is not put; the result holds one refusal per such
// setting (SettingValueProblem), empty when every value was put.
QStringList ApplyPreset(const TPreset& preset, std::array<int, kSettingCount>& values);

// What the program does before any window opens: the list holds the factory preset, then the
// presets of dir/KAVsoft.ini, or else of dir/KAVset.set (dir empty: DefaultPresetsDir()). Returns LoadPresets' notes.
QStringList InitPresets(const QString& dir = QString());

}  // namespace kav
