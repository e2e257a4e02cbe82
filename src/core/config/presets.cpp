#include "core/config/presets.h"

#include "core/base/atomicfile.h"
#include "core/base/delimited.h"
#include "core/base/inputfile.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <unordered_map>

namespace kav {
namespace {

// Longer lines are no presets (a stray binary file, a broken editor); they are skipped unread.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// A file with many faulty lines names the first few only.
constexpr int kMaxNotesPerFile = 50;

std::vector<TPreset> g_presets;
// The lines of the loaded files that could not be read, each with its line end: written back as
// they were. One block rather than a list, so that a file of tiny faulty lines stays small.
QByteArray g_unreadLines;
// Why a presets file read since the last start-up could not be read; saving then would replace
// presets the list never held.
QString g_unreadFileProblem;

// The folder the presets were read from at start-up (empty: the working folder); saves go there.
QString g_presetsDir;

QString InDir(const QString& dir, const QString& name) { return dir.isEmpty() ? name : dir + u'/' + name; }

// An empty item is written as two quotes, so that it is not lost between two commas.
QString QuotedItem(const QString& item) { return item.isEmpty() ? QStringLiteral("\"\"") : QuoteDelimited(item, u','); }

bool IsBlank(QChar c) { return c.unicode() <= u' '; }

// Items separated by "," (and, outside quotes, by blanks); a quoted item doubles its quotes.
std::optional<QStringList> SplitItems(const QString& line, QString* why) {
    QStringList items;
    const qsizetype n = line.size();
    qsizetype pos = 0;
    auto skipBlanks = [&] {
        while (pos < n && IsBlank(line[pos])) ++pos;
    };
    skipBlanks();
    while (pos < n) {
        QString item;
        if (line[pos] == u'"') {
            ++pos;
            bool closed = false;
            while (pos < n) {
                if (line[pos] == u'"') {
                    if (pos + 1 < n && line[pos + 1] == u'"') {
                        item += u'"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                item += line[pos++];
            }
            if (!closed) {
                if (why) *why = Tr(TextId::PresetUnbalancedQuote);
                return std::nullopt;
            }
        } else {
            while (pos < n && !IsBlank(line[pos]) && line[pos] != u',') item += line[pos++];
        }
        items << item;
        skipBlanks();
        if (pos < n && line[pos] == u',') {
            ++pos;
            skipBlanks();
        } else if (pos < n && line[pos] == u'"') {
            if (why) *why = Tr(TextId::PresetUnbalancedQuote);
            return std::nullopt;
        }
    }
    return items;
}

// Equal for presets that PresetsEqual finds equal.
std::size_t PresetHash(const TPreset& p) {
    std::size_t h = qHash(p.Name);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::size_t(p.PageKind + 1));
    mix(std::size_t(quint32(p.ID1)));
    mix(std::size_t(quint32(p.ID2)));
    for (int s = 0; s < kSettingCount; ++s)
        if (PageKindOfSetting(s) == p.PageKind) mix(std::size_t(quint32(p.SettingValues[std::size_t(s)])));
    return h;
}

}  // namespace

std::vector<TPreset>& Presets() { return g_presets; }

TPreset& AddPreset(int pageKind, const QString& name, qint32 id1, qint32 id2) {
    TPreset p;
    p.PageKind = pageKind;
    p.Name = name;
    p.ID1 = id1;
    p.ID2 = id2;
    g_presets.push_back(p);
    return g_presets.back();
}

bool PresetsEqual(const TPreset& a, const TPreset& b) {
    if (a.Name != b.Name || a.PageKind != b.PageKind || a.ID1 != b.ID1 || a.ID2 != b.ID2) return false;
    for (int s = 0; s < kSettingCount; ++s)
        if (PageKindOfSetting(s) == a.PageKind && a.SettingValues[std::size_t(s)] != b.SettingValues[std::size_t(s)])
            return false;
    return true;
}

bool AddPresetIfNew(const TPreset& preset) {
    for (const TPreset& p : g_presets)
        if (PresetsEqual(p, preset)) return false;
    g_presets.push_back(preset);
    return true;
}

TPreset FactoryPreset() {
    TPreset p;
    p.PageKind = kPageDevice;
    p.Name = Msg(MsgId::FactorySetting);
    p.SettingValues[4] = 3;   // high-pass "mix"
    p.SettingValues[5] = 2;   // auto power-off after 15 minutes
    p.SettingValues[6] = 1;   // with holster
    p.SettingValues[7] = 1;   // recording with the log switch
    p.SettingValues[25] = 2;  // 9-point delay "mittel"
    return p;
}

std::vector<TPreset*> PresetsOfKind(int pageKind) {
    std::vector<TPreset*> out;
    for (TPreset& p : g_presets)
        if (p.PageKind == pageKind) out.push_back(&p);
    return out;
}

QString PresetToLine(const TPreset& preset) {
    // Key and value pairs; a key met again keeps its first position and takes the later value
    // (settings 8 and 13 share "eLogMitMax").
    std::vector<std::pair<QString, QString>> items = {
        {QStringLiteral("NAME"), preset.Name},
        {QStringLiteral("PAGE"), PageKindName(preset.PageKind)},
        {QStringLiteral("ID1"), QString::number(preset.ID1)},
        {QStringLiteral("ID2"), QString::number(preset.ID2)},
    };
    for (int s = 0; s < kSettingCount; ++s) {
        if (PageKindOfSetting(s) != preset.PageKind) continue;
        const QString key = QLatin1String(SettingTable()[std::size_t(s)].Key);
        const QString value = OptionKey(s, preset.SettingValues[std::size_t(s)]);
        auto it = std::find_if(items.begin(), items.end(), [&](const auto& kv) { return kv.first == key; });
        if (it != items.end()) it->second = value;
        else items.emplace_back(key, value);
    }
    QStringList parts;
    for (const auto& [key, value] : items) parts << QuotedItem(key + u'=' + value);
    for (const QString& extra : preset.ExtraItems) parts << QuotedItem(extra);
    return parts.join(u',');
}

std::optional<TPreset> PresetFromLine(const QString& line, QString* why) {
    auto refuse = [why](const QString& reason) -> std::optional<TPreset> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (line.size() > kMaxLineBytes) return refuse(Tr(TextId::PresetLineTooLong));
    if (line.contains(QChar(0)) || line.contains(QChar::ReplacementCharacter)) return refuse(Tr(TextId::PresetNotText));
    const std::optional<QStringList> items = SplitItems(line, why);
    if (!items) return std::nullopt;

    TPreset p;
    std::optional<QString> name, page, id1, id2;
    for (const QString& item : *items) {
        if (item.isEmpty()) continue;
        const qsizetype eq = item.indexOf(u'=');
        if (eq <= 0) {
            p.ExtraItems << item;
            continue;
        }
        const QString key = item.left(eq);
        const QString value = item.mid(eq + 1);
        auto first = [&](std::optional<QString>& slot) {
            if (!slot) slot = value;
        };
        if (key.compare(u"NAME", Qt::CaseInsensitive) == 0) {
            first(name);
        } else if (key.compare(u"PAGE", Qt::CaseInsensitive) == 0) {
            first(page);
        } else if (key.compare(u"ID1", Qt::CaseInsensitive) == 0) {
            first(id1);
        } else if (key.compare(u"ID2", Qt::CaseInsensitive) == 0) {
            first(id2);
        } else {
            // Keys of no setting land on the unused setting 0: the preset stays valid. The
            // placeholder's own key is dropped (a deleted preset's line carries it).
            const int s = SettingIndex(key);
            if (s == 0) {
                if (key != QLatin1String(SettingTable()[0].Key)) p.ExtraItems << item;
                continue;
            }
            try {
                p.SettingValues[std::size_t(s)] = OptionValue(s, value);
            } catch (const KavError& e) {
                return refuse(QStringLiteral("%1: %2").arg(key, e.message()));
            }
        }
    }
    bool ok1 = false, ok2 = false;
    if (id1) p.ID1 = id1->toInt(&ok1);
    if (id2) p.ID2 = id2->toInt(&ok2);
    if (!ok1 || !ok2) return refuse(Tr(TextId::PresetIdsMissing));
    p.Name = name.value_or(QString());
    p.PageKind = page ? PageKindIndex(*page) : kPageNone;
    return p;
}

QStringList LoadPresets(const QString& fileName) {
    QStringList notes;
    if (!QFileInfo::exists(fileName)) return notes;
    QByteArray bytes;
    try {
        bytes = ReadFileLimited(fileName, kMaxPresetsFileBytes, Tr(TextId::WhatPresetsFile));
    } catch (const KavError& e) {
        g_unreadFileProblem = e.message();
        notes << e.message() + Tr(TextId::PresetFileNotRead);
        return notes;
    }

    // Presets equal to one in the list are not added twice; looked up by hash, so that a long
    // file loads in linear time.
    std::unordered_multimap<std::size_t, std::size_t> known;
    known.reserve(g_presets.size() + std::size_t(bytes.count('\n')) + 1);
    for (std::size_t i = 0; i < g_presets.size(); ++i) known.emplace(PresetHash(g_presets[i]), i);

    int noted = 0;
    auto note = [&](int number, const QString& text) {
        if (noted++ < kMaxNotesPerFile) notes << QStringLiteral("%1:%2: %3").arg(fileName).arg(number).arg(text);
    };
    qsizetype start = 0;
    for (int number = 1; start < bytes.size(); ++number) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        QByteArrayView raw(bytes.constData() + start, end - start);
        start = end + 1;
        while (raw.endsWith('\r')) raw.chop(1);
        // Blank lines (an empty file after every preset was deleted) are no presets and no fault.
        if (std::all_of(raw.begin(), raw.end(), [](char c) { return quint8(c) <= ' '; })) continue;

        QString why = Tr(TextId::PresetLineTooLong);
        std::optional<TPreset> p;
        if (raw.size() <= kMaxLineBytes) p = PresetFromLine(QString::fromUtf8(raw), &why);
        if (!p) {
            g_unreadLines.append(raw.data(), raw.size()).append('\n');
            note(number, why + Tr(TextId::PresetLineKept));
            continue;
        }
        for (const QString& extra : p->ExtraItems) note(number, Tr(TextId::PresetItemNamesNoSetting).arg(extra.left(40)));

        const std::size_t h = PresetHash(*p);
        const auto [lo, hi] = known.equal_range(h);
        if (std::any_of(lo, hi, [&](const auto& kv) { return PresetsEqual(g_presets[kv.second], *p); })) continue;
        known.emplace(h, g_presets.size());
        g_presets.push_back(std::move(*p));
    }
    if (noted > kMaxNotesPerFile) notes << Tr(TextId::PresetMoreNotes).arg(fileName).arg(noted - kMaxNotesPerFile);
    return notes;
}

QString UserPresetsDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/KAVsoft");
}

QString DefaultPresetsDir() {
    // A presets file in the working folder wins (a card or a survey folder carries its own); without
    // one, the user's configuration folder, so that presets do not land wherever the program started.
    if (QFileInfo::exists(kPresetsFileName)) return QString();
    const QString user = UserPresetsDir();
    if (QFileInfo::exists(InDir(user, kPresetsFileName))) return user;
    if (QFileInfo::exists(kLegacyPresetsFileName)) return QString();
    return user;
}

QString PresetsDir() { return g_presetsDir; }

void SavePresets(const QString& givenDir) {
    const QString dir = givenDir.isEmpty() ? g_presetsDir : givenDir;
    if (!dir.isEmpty() && !QDir().mkpath(dir)) throw KavError(Tr(TextId::PresetFolderNotCreated).arg(dir));
    const QString target = QFileInfo(InDir(dir, kPresetsFileName)).absoluteFilePath();
    if (!g_unreadFileProblem.isEmpty()) throw KavError(Tr(TextId::PresetFileUnreadAtStart).arg(target, g_unreadFileProblem));
    QByteArray bytes;
    QSet<QString> written;
    for (const TPreset& p : g_presets) {
        if (p.PageKind == kPageNone) continue;
        const QString line = PresetToLine(p);
        const qsizetype before = written.size();
        written.insert(line.toCaseFolded());
        if (written.size() == before) continue;
        bytes += line.toUtf8() + '\n';
    }
    bytes += g_unreadLines;
    WriteFileAtomically(target, bytes);
    const QString legacy = InDir(dir, kLegacyPresetsFileName);
    if (QFile::exists(legacy)) QFile::remove(legacy);
}

QStringList ApplyPreset(const TPreset& preset, std::array<int, kSettingCount>& values) {
    QStringList refused;
    for (int s = 1; s < kSettingCount; ++s) {
        if (preset.PageKind != kPageAll && PageKindOfSetting(s) != preset.PageKind) continue;
        const int v = preset.SettingValues[std::size_t(s)];
        const QString problem = SettingValueProblem(s, v, OptionKey(s, v));
        if (problem.isEmpty()) values[std::size_t(s)] = v;
        else refused << problem;
    }
    return refused;
}

QStringList InitPresets(const QString& dir) {
    g_presets.clear();
    g_unreadLines.clear();
    g_unreadFileProblem.clear();
    g_presets.push_back(FactoryPreset());
    g_presetsDir = dir.isEmpty() ? DefaultPresetsDir() : dir;
    const QString ini = InDir(g_presetsDir, kPresetsFileName);
    if (QFile::exists(ini)) return LoadPresets(ini);
    const QString legacy = InDir(g_presetsDir, kLegacyPresetsFileName);
    if (QFile::exists(legacy)) return LoadPresets(legacy);
    return {};
}

}  // namespace kav
