#include "multipoint/mpfile.h"

#include "io/logreader.h"
#include "model/units.h"

#include <QFile>

#include <cmath>
#include <utility>

namespace kav {

QStringList SplitMPLine(const QString& line) {
    // Not the log reader's splitter: there a ';' after a run of blanks makes no field, here a
    // line that begins with ';' (blanks before it or not) always has an empty first field, so
    // that the point columns never shift.
    QStringList out;
    const qsizetype n = line.size();
    auto blank = [&](qsizetype i) { return line.at(i).unicode() <= 32; };
    qsizetype i = 0;
    while (i < n && blank(i)) ++i;
    if (i == n) return out;
    for (;;) {
        QString field;
        if (line.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (line.at(i) == u'"') {
                    if (i + 1 < n && line.at(i + 1) == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !blank(i) && line.at(i) != u';') ++i;
            field = line.mid(start, i - start);
        }
        out.append(field);
        while (i < n && blank(i)) ++i;
        if (i == n) break;
        if (line.at(i) == u';') {
            ++i;
            while (i < n && blank(i)) ++i;
            if (i == n) {  // a closing delimiter: an empty last field
                out.append(QString());
                break;
            }
        }
    }
    return out;
}

double ParseMPValue(const QString& field) {
    QString s = field;
    s.replace(u',', u'.');
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int MPPointCount(const QString& fileName, int linesRead) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? fileName.mid(dot).toUpper() : QString();
    if (ext == u".4PM") return 4;
    if (ext == u".6PM") return 6;
    return linesRead;
}

void GroupByUnit(TMPDataSetList& ds) {
    const std::size_t n = ds.size();
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (ds[i]->UnitCode == ds[0]->UnitCode) continue;
        for (std::size_t k = i + 1; k < n; ++k)
            if (ds[k]->UnitCode == ds[0]->UnitCode) {
                std::swap(ds[i], ds[k]);
                break;
            }
    }
}

namespace {

// The lines of the file: LF, CR LF or a lone CR end a line.
QStringList FileLines(const QByteArray& bytes) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r') continue;
        lines.append(QString::fromUtf8(bytes.constData() + start, i - start));
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(QString::fromUtf8(bytes.constData() + start, n - start));
    return lines;
}

}  // namespace

MPReadResult ReadMPFile(const QString& fileName) {
    MPReadResult r;
    if (!IsMultiPointName(fileName)) return r;
    r.handled = true;
    r.caption = QStringLiteral("KAVsee MPM: ") + fileName;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString());
        return r;
    }
    // A measurement has at most eleven lines; 64 MB is far beyond any real file.
    constexpr qint64 kMaxBytes = 64LL << 20;
    if (file.size() > kMaxBytes) {
        r.error = QStringLiteral("\"%1\" is too large for a multi-point file (%2 bytes)").arg(fileName).arg(file.size());
        return r;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        r.error = QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString());
        return r;
    }
    QStringList lines = FileLines(bytes);
    // Blank lines after the last point (an editor's trailing newlines) are not points.
    while (lines.size() > 1 && lines.last().trimmed().isEmpty()) lines.removeLast();

    const QString headerLine = lines.isEmpty() ? QString() : lines.first();
    const QStringList header = SplitMPLine(headerLine);
    if (header.size() < 3) {
        r.error = QStringLiteral("Bad Header ") + headerLine;
        return r;
    }
    const QString codes = header.at(0);
    const qsizetype n = header.size() - 3;
    r.dataSets.reserve(std::size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        auto ds = std::make_unique<TMPDataSet>();
        // Codes beyond the header's first field count as blanks (no unit).
        const char c = i < codes.size() ? codes.at(i).toLatin1() : ' ';
        ds->Name = header.at(i + 2) + QStringLiteral(" [") + UnitTextOf(c) + u']';
        ds->UnitCode = c;
        for (int k = 1; k <= 3; ++k) ds->SetLimit(k, EvaluationLimit(c, k - 1));
        r.dataSets.push_back(std::move(ds));
    }

    int count = 0;
    for (qsizetype lineIndex = 1;; ++lineIndex) {
        if (lineIndex >= lines.size()) {
            r.error = QStringLiteral("not enought points");
            return r;
        }
        if (count == kMPMaxPoints) {
            r.error = QStringLiteral("to many points");
            return r;
        }
        const QString& line = lines.at(lineIndex);
        const QStringList fields = SplitMPLine(line);
        if (fields.size() < n + 2) {
            r.error = QStringLiteral("Line %1 has %2 fields, %3 expected (one per quantity after two leading fields)")
                          .arg(lineIndex + 1)
                          .arg(fields.size())
                          .arg(n + 2) +
                      QStringLiteral("\r\n") + line;
            return r;
        }
        for (qsizetype i = 0; i < n; ++i) r.dataSets[std::size_t(i)]->SetPoint(count, ParseMPValue(fields.at(i + 2)));
        ++count;
        if (lineIndex + 1 >= lines.size()) break;
    }

    const int pointCount = MPPointCount(fileName, count);
    for (auto& ds : r.dataSets) ds->PointCount = pointCount;
    GroupByUnit(r.dataSets);
    return r;
}

}  // namespace kav
