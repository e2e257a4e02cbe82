#include "config/presets.h"

#include "io/atomicfile.h"
#include "text/messages.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kav {
namespace {

// Longer lines are no presets (a stray binary file, a broken editor); they are skipped unread.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

std::vector<TPreset> g_presets;

QString InDir(const QString& dir, const QString& name) { return dir.isEmpty() ? name : dir + u'/' + name; }

bool NeedsQuotes(const QString& item) {
    if (item.isEmpty()) return true;
    for (const QChar c : item)
        if (c.unicode() <= u' ' || c == u',' || c == u'"') return true;
    return false;
}

QString QuotedItem(const QString& item) {
    if (!NeedsQuotes(item)) return item;
    QString s = item;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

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
                if (why) *why = QStringLiteral("unbalanced quote");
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
            if (why) *why = QStringLiteral("unbalanced quote");
            return std::nullopt;
        }
    }
    return items;
}

// One line of the file as text, its end of line removed; a line over the limit is read to its
// end but kept as `tooLong` only. False at the end of the file.
bool ReadLine(QFile& f, QString& text, bool& tooLong) {
    QByteArray bytes;
    tooLong = false;
    bool any = false;
    char buf[8192];
    for (;;) {
        const qint64 n = f.readLine(buf, sizeof buf);
        if (n <= 0) break;
        any = true;
        const bool end = buf[n - 1] == '\n';
        if (!tooLong) {
            bytes.append(buf, n);
            if (bytes.size() > kMaxLineBytes + 2) {
                tooLong = true;
                bytes.clear();
            }
        }
        if (end) break;
    }
    if (!any) return false;
    while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
    text = QString::fromUtf8(bytes);
    return true;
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
    p.Name = Msg(291);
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
        if (it != items.end())
            it->second = value;
        else
            items.emplace_back(key, value);
    }
    QStringList parts;
    for (const auto& [key, value] : items) parts << QuotedItem(key + u'=' + value);
    return parts.join(u',');
}

std::optional<TPreset> PresetFromLine(const QString& line, QString* why) {
    auto refuse = [why](const QString& reason) -> std::optional<TPreset> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (line.size() > kMaxLineBytes) return refuse(QStringLiteral("line too long"));
    if (line.contains(QChar(0)) || line.contains(QChar::ReplacementCharacter))
        return refuse(QStringLiteral("not text"));
    const std::optional<QStringList> items = SplitItems(line, why);
    if (!items) return std::nullopt;

    TPreset p;
    std::optional<QString> name, page, id1, id2;
    for (const QString& item : *items) {
        if (item.isEmpty()) continue;
        const qsizetype eq = item.indexOf(u'=');
        if (eq <= 0) return refuse(QStringLiteral("\"%1\" is no key=value item").arg(item.left(40)));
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
            const int s = SettingIndex(key);
            if (s == 0 && key != QLatin1String(SettingTable()[0].Key))
                return refuse(QStringLiteral("unknown key \"%1\"").arg(key.left(40)));
            try {
                p.SettingValues[std::size_t(s)] = OptionValue(s, value);
            } catch (const KavError& e) {
                return refuse(QStringLiteral("%1: %2").arg(key, e.message()));
            }
        }
    }
    p.SettingValues[0] = 0;
    bool ok1 = false, ok2 = false;
    if (id1) p.ID1 = id1->toInt(&ok1);
    if (id2) p.ID2 = id2->toInt(&ok2);
    if (!ok1 || !ok2) return refuse(QStringLiteral("ID1 or ID2 missing or not a whole number"));
    p.Name = name.value_or(QString());
    p.PageKind = page ? PageKindIndex(*page) : kPageNone;
    return p;
}

QStringList LoadPresets(const QString& fileName) {
    QStringList notes;
    QFile f(fileName);
    if (!f.exists()) return notes;
    if (!f.open(QIODevice::ReadOnly)) {
        notes << QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return notes;
    }
    QString line;
    bool tooLong = false;
    for (int number = 1; ReadLine(f, line, tooLong); ++number) {
        QString why = QStringLiteral("line too long");
        std::optional<TPreset> p;
        if (!tooLong) {
            // Blank lines (an empty file after every preset was deleted) are no presets and no fault.
            if (line.trimmed().isEmpty()) continue;
            p = PresetFromLine(line, &why);
        }
        if (p)
            AddPresetIfNew(*p);
        else
            notes << QStringLiteral("%1:%2: %3 (line skipped)").arg(fileName).arg(number).arg(why);
    }
    return notes;
}

void SavePresets(const QString& dir) {
    QStringList lines;
    for (const TPreset& p : g_presets) {
        if (p.PageKind == kPageNone) continue;
        const QString line = PresetToLine(p);
        if (!lines.contains(line, Qt::CaseInsensitive)) lines << line;
    }
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + '\n';
    WriteFileAtomically(QFileInfo(InDir(dir, kPresetsFileName)).absoluteFilePath(), bytes);
    const QString legacy = InDir(dir, kLegacyPresetsFileName);
    if (QFile::exists(legacy)) QFile::remove(legacy);
}

QStringList InitPresets(const QString& dir) {
    g_presets.clear();
    g_presets.push_back(FactoryPreset());
    const QString ini = InDir(dir, kPresetsFileName);
    if (QFile::exists(ini)) return LoadPresets(ini);
    const QString legacy = InDir(dir, kLegacyPresetsFileName);
    if (QFile::exists(legacy)) return LoadPresets(legacy);
    return {};
}

}  // namespace kav
