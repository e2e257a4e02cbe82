// kavsoft-gen: writes the demo recording of examples/ (a walk through a flat, its spoken note, its
// GPS track and four multi-point measurements) and large logs for the benchmarks.
//
//   kavsoft-gen demo DIR                       demo.txt, night.txt, 0001.WAV, demo.gpx, demo.4PM,
//                                              demo.6PM, demo.9PM, mixed.9PM
//   kavsoft-gen log FILE LINES [CHANNELS]      a device log of LINES data lines (default 6 channels)
//   kavsoft-gen week FILE [STEP]               a week on a bedside tripod, one line every STEP
//                                              seconds (default 0.1): a storage heater at night,
//                                              a train line on weekdays, a reading lamp
//
// Everything is computed from a fixed seed: the same call writes the same bytes.
#include "core/io/logwriter.h"
#include "core/model/datetime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace kav;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Small deterministic generator (xorshift64*), so that the demo files do not change between runs.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_s(seed ? seed : 1) {}
    std::uint64_t Next() {
        m_s ^= m_s >> 12;
        m_s ^= m_s << 25;
        m_s ^= m_s >> 27;
        return m_s * 2685821657736338717ULL;
    }
    double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }  // 0..1
    double Normal() {
        const double u = std::max(Uniform(), 1e-300), v = Uniform();
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * v);
    }

private:
    std::uint64_t m_s;
};

void Fail(const QString& msg) {
    std::fprintf(stderr, "kavsoft-gen: %s\n", qPrintable(msg));
    std::exit(1);
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        Fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

// The device's timestamp: "dd.mm.yyyy hh:nn:ss,t" (tenths of a second).
std::string DeviceTime(TDateTime t) {
    char buf[kLogFieldMax];
    const int n = FormatLogTimestamp(t, buf);
    return std::string(buf, std::size_t(n - 2));
}

std::string Value(double v) {
    char buf[kLogFieldMax];
    return std::string(buf, std::size_t(FormatLogValue(float(v), buf)));
}

// ---------------------------------------------------------------------------------------------
// The demo walk: hallway, living room, kitchen, bedroom, office, back to the hallway.

struct Room {
    const char* name;
    double seconds;       // time spent there
    double lat, lon;      // where in the flat (the GPS track wanders around it)
    double bBase;         // 50 Hz magnetic field, nT
    double bPeak;         // extra field near the room's appliance
    double eBase;         // electric field, V/m
    double uBase;         // body voltage, mV
    const char* comment;  // at the point of the appliance (a text comment, kind letter C)
};

const Room kRooms[] = {
    {"Flur", 180, 48.137210, 11.575490, 35, 60, 8, 120, "CFlur: Sicherungskasten"},
    {"Wohnzimmer", 420, 48.137250, 11.575560, 25, 450, 25, 380, "CWohnzimmer: Fernseher und Verstärker"},
    {"Küche", 360, 48.137180, 11.575610, 40, 1800, 15, 260, "CKüche: Induktionskochfeld an"},
    {"Schlafzimmer", 420, 48.137290, 11.575460, 18, 220, 60, 900, "CSchlafzimmer: Radiowecker am Bett"},
    {"Büro", 300, 48.137160, 11.575420, 30, 320, 95, 1400, "CBüro: Schreibtischlampe ohne Schutzleiter"},
    {"Flur", 120, 48.137210, 11.575490, 35, 60, 8, 120, nullptr},
};

constexpr double kDemoInterval = 0.5;  // seconds
constexpr int kAudioSample = 1250;     // the spoken note starts here (in the kitchen)

TDateTime DemoStart() {
    DateTimeParts p;
    p.year = 2012;
    p.month = 10;
    p.day = 17;
    p.hour = 11;
    p.minute = 40;
    p.second = 14;
    return EncodeDateTime(p);
}

void WriteDemoLog(const QString& dir) {
    Rng rng(20121017);
    std::string out = "BBBBEU Date;X;Y;Z;3D;E;\"U Körper\";User\n";
    const TDateTime start = DemoStart();
    int j = 0;
    double phase = 0;
    for (const Room& r : kRooms) {
        const int n = int(r.seconds / kDemoInterval);
        for (int k = 0; k < n; ++k, ++j) {
            // Approach the appliance in the middle of the stay and walk away again.
            const double x = double(k) / n;
            const double near = std::exp(-std::pow((x - 0.5) / 0.12, 2));
            phase += 0.01;
            const double b = r.bBase * (1 + 0.15 * std::sin(phase * 3)) + r.bPeak * near;
            const double bx = std::fabs(b * (0.55 + 0.1 * std::sin(phase)) + 2 * rng.Normal());
            const double by = std::fabs(b * (0.6 + 0.1 * std::cos(phase * 1.3)) + 2 * rng.Normal());
            const double bz = std::fabs(b * 0.45 + 2 * rng.Normal());
            const double b3 = std::sqrt(bx * bx + by * by + bz * bz);
            const double e = std::fabs(r.eBase * (1 + 0.5 * near) + 0.8 * rng.Normal());
            const double u = std::fabs(r.uBase * (1 + 0.3 * near) + 15 * rng.Normal());
            out += DeviceTime(start + j * kDemoInterval / 86400.0) + ';';
            for (double v : {bx, by, bz, b3, e, u}) out += Value(v) + ';';
            // The trailing field: an event mark now and then, the comment at the appliance,
            // the spoken note in the kitchen.
            if (j == kAudioSample) out += "A0001.WAV";
            else if (r.comment && k == n / 2) out += r.comment;
            else if (j % 397 == 200) out += 'E';
            out += '\n';
        }
    }
    out += "#TWohnung Musterstraße 5, Rundgang am 17.10.2012\n";
    WriteAll(dir + QStringLiteral("/demo.txt"), QByteArray::fromStdString(out));
}

// The night after the walk at the bed of the same flat, one sample every 10 s from 22:30 to
// 06:30: the radio alarm clock on the bedside table, the storage heater under the window from
// 23:00 to 05:00, the reading lamp's cable until 23:15.
void WriteDemoNight(const QString& dir) {
    Rng rng(20121018);
    std::string out = "BBBBEU Date;X;Y;Z;3D;E;\"U Körper\";User\n";
    DateTimeParts p{2012, 10, 17, 22, 30, 0, 0};
    const TDateTime start = EncodeDateTime(p);
    constexpr double kStep = 10;  // seconds
    const int n = int(8 * 3600 / kStep);
    for (int j = 0; j < n; ++j) {
        const double hour = 22.5 + j * kStep / 3600;                              // 22.5 ... 30.5
        double b = 115 + 8 * std::sin(j / 40.0) + 3 * rng.Normal();               // the clock radio's transformer
        if (hour >= 23 && hour < 29) b += 60 * (1 - std::exp(-(hour - 23) * 2));  // the heater charging
        const double bx = std::fabs(b * 0.55 + 2 * rng.Normal());
        const double by = std::fabs(b * 0.62 + 2 * rng.Normal());
        const double bz = std::fabs(b * 0.48 + 2 * rng.Normal());
        const double b3 = std::sqrt(bx * bx + by * by + bz * bz);
        const double e = std::fabs((hour < 23.25 ? 1.2 : 0.6) + 0.05 * rng.Normal());
        const double u = std::fabs((hour < 23.25 ? 60 : 25) + 3 * rng.Normal());
        out += DeviceTime(start + j * kStep / 86400.0) + ';';
        for (double v : {bx, by, bz, b3, e, u}) out += Value(v) + ';';
        if (j == 0) out += "CSchlafzimmer: Bett, Kopfende";
        else if (j == int(0.75 * 3600 / kStep)) out += "CSchlafzimmer: Leselampe aus";
        else if (j == int(4.5 * 3600 / kStep)) out += "CSchlafzimmer: Nachtspeicherheizung lädt";
        out += '\n';
    }
    out += "#TNacht am Bett, 17./18.10.2012\n";
    WriteAll(dir + QStringLiteral("/night.txt"), QByteArray::fromStdString(out));
}

// A spoken-sounding note: a glottal pulse train through two formant resonators, in syllables
// with a falling pitch, 8-bit mono at 8000 Hz.
void WriteDemoWave(const QString& dir) {
    constexpr int rate = 8000;
    constexpr double seconds = 2.6;
    const int n = int(rate * seconds);
    Rng rng(7);
    // Vowel formants (F1, F2) of a few syllables.
    const double vowels[][2] = {{730, 1090}, {270, 2290}, {570, 840}, {530, 1840}, {300, 870}, {660, 1720}};
    std::vector<double> s(std::size_t(n), 0.0);
    double y1[2] = {0, 0}, y2[2] = {0, 0};
    double glottal = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const int syl = std::min(5, int(t / 0.42));
        const double inSyl = std::fmod(t, 0.42) / 0.42;
        const double env = std::sin(kPi * std::min(1.0, inSyl * 1.25)) * (inSyl < 0.8 ? 1.0 : 0.0);
        const double f0 = 135 - 25 * t / seconds + 8 * std::sin(2 * kPi * 3 * t);
        glottal += f0 / rate;
        double src = 0;
        if (glottal >= 1) {
            glottal -= 1;
            src = 1;
        }
        src += 0.02 * rng.Normal();  // breath
        double out = 0;
        for (int f = 0; f < 2; ++f) {
            const double freq = vowels[syl][f], bw = 90 + 40 * f;
            const double rr = std::exp(-kPi * bw / rate);
            const double a1 = 2 * rr * std::cos(2 * kPi * freq / rate), a2 = -rr * rr;
            const double y = src + a1 * y1[f] + a2 * y2[f];
            y2[f] = y1[f];
            y1[f] = y;
            out += y * (f == 0 ? 1.0 : 0.6);
        }
        s[std::size_t(i)] = out * env;
    }
    // No offset: the pulse train alone would lift the middle line.
    double mean = 0;
    for (double v : s) mean += v;
    mean /= double(n);
    for (double& v : s) v -= mean;
    double peak = 1e-9;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    QByteArray data;
    data.reserve(n);
    for (double v : s) data.append(char(std::clamp(int(std::lround(128 + 110 * v / peak)), 0, 255)));

    auto le32 = [](QByteArray& b, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.append(char((v >> (8 * k)) & 0xff));
    };
    auto le16 = [](QByteArray& b, std::uint16_t v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    QByteArray w("RIFF");
    le32(w, std::uint32_t(4 + 8 + 16 + 8 + data.size()));
    w += "WAVEfmt ";
    le32(w, 16);
    le16(w, 1);     // PCM
    le16(w, 1);     // mono
    le32(w, rate);  // samples per second
    le32(w, rate);  // bytes per second
    le16(w, 1);     // block align
    le16(w, 8);     // bits per sample
    w += "data";
    le32(w, std::uint32_t(data.size()));
    w += data;
    WriteAll(dir + QStringLiteral("/0001.WAV"), w);
}

// The receiver writes UTC; the analyser's clock shows Munich's summer time (UTC+2 in October
// 2012), so the export's time difference comes out as 7200 s.
constexpr double kDemoUtcOffset = 2.0 / 24;

QString GpxTime(TDateTime deviceTime) {
    return ToQDateTime(deviceTime - kDemoUtcOffset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

void WriteDemoGpx(const QString& dir) {
    Rng rng(4711);
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"kavsoft-gen\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "  <metadata><name>Rundgang Wohnung</name></metadata>\n");
    const TDateTime start = DemoStart();
    double t = 0;
    QString trk;
    double lat = kRooms[0].lat, lon = kRooms[0].lon;
    // The walker set a waypoint when speaking the note in the kitchen: the first waypoint, so that
    // the export matches the two clocks by it.
    x += QStringLiteral("  <wpt lat=\"%1\" lon=\"%2\"><time>%3</time><name>Sprachnotiz</name></wpt>\n")
             .arg(kRooms[2].lat, 0, 'f', 7)
             .arg(kRooms[2].lon, 0, 'f', 7)
             .arg(GpxTime(start + kAudioSample * kDemoInterval / 86400.0));
    for (const Room& r : kRooms) {
        x += QStringLiteral("  <wpt lat=\"%1\" lon=\"%2\"><time>%3</time><name>%4</name></wpt>\n")
                 .arg(r.lat, 0, 'f', 7)
                 .arg(r.lon, 0, 'f', 7)
                 .arg(GpxTime(start + (t + r.seconds / 2) / 86400.0), QString::fromUtf8(r.name));
        // A point every 5 seconds, drifting towards the room with some receiver noise.
        for (double s = 0; s < r.seconds; s += 5) {
            lat += (r.lat - lat) * 0.25 + 0.000004 * rng.Normal();
            lon += (r.lon - lon) * 0.25 + 0.000006 * rng.Normal();
            trk += QStringLiteral("      <trkpt lat=\"%1\" lon=\"%2\"><ele>520</ele><time>%3</time></trkpt>\n")
                       .arg(lat, 0, 'f', 7)
                       .arg(lon, 0, 'f', 7)
                       .arg(GpxTime(start + (t + s) / 86400.0));
        }
        t += r.seconds;
    }
    x += QStringLiteral("  <trk><name>Rundgang</name><trkseg>\n") + trk + QStringLiteral("  </trkseg></trk>\n</gpx>\n");
    WriteAll(dir + QStringLiteral("/demo.gpx"), x.toUtf8());
}

// Multi-point measurement: the header names the quantities, one line per measuring point.
// `mixed` writes a survey whose columns mix units (nT, V/m, mG, the HF analyser's mV), so that
// the reader's grouping by unit has something to do.
void WriteMultiPoint(const QString& path, int points, std::uint64_t seed, bool mixed = false) {
    Rng rng(seed);
    std::string out = mixed ? "BEbUB;Punkt;X;E;3D;HF;Y;\n" : "BBBBEU;Punkt;X;Y;Z;3D;E;U;\n";
    const int columns = points == 6 ? 2 : 3;
    for (int p = 0; p < points; ++p) {
        // A bed or a desk: the field falls off from one corner (a cable behind the wall).
        const double gx = double(p % columns) / (columns - 1), gy = double(p / columns) / 2;
        const double near = std::exp(-2.5 * (gx * gx + gy * gy));
        const double bx = 40 + 260 * near + 5 * rng.Normal(), by = 35 + 180 * near + 5 * rng.Normal();
        const double bz = 20 + 120 * near + 4 * rng.Normal();
        const double b3 = std::sqrt(bx * bx + by * by + bz * bz);
        const double e = 12 + 40 * near + rng.Normal();
        const double u = 300 + 700 * near + 20 * rng.Normal();
        out += 'P';
        out += std::to_string(p + 1);
        out += ';';
        out += DeviceTime(DemoStart() + (1900 + 20.0 * p) / 86400.0).substr(11);
        out += ';';
        if (mixed) {
            // The HF analyser's DC output, in mV: a transmitter seen through the window.
            const double hf = 40 + 260 * std::exp(-1.5 * ((1 - gx) * (1 - gx) + gy * gy)) + 6 * rng.Normal();
            for (double v : {bx, e, b3 / 100, hf, by}) out += Value(std::fabs(v)) + ';';
        } else {
            for (double v : {bx, by, bz, b3, e, u}) out += Value(std::fabs(v)) + ';';
        }
        out += '\n';
    }
    WriteAll(path, QByteArray::fromStdString(out));
}

int Demo(const QString& dir) {
    if (!QDir().mkpath(dir)) Fail(QStringLiteral("cannot create %1").arg(dir));
    WriteDemoLog(dir);
    WriteDemoNight(dir);
    WriteDemoWave(dir);
    WriteDemoGpx(dir);
    WriteMultiPoint(dir + QStringLiteral("/demo.4PM"), 4, 44);
    WriteMultiPoint(dir + QStringLiteral("/demo.9PM"), 9, 99);
    WriteMultiPoint(dir + QStringLiteral("/demo.6PM"), 6, 66);
    WriteMultiPoint(dir + QStringLiteral("/mixed.9PM"), 9, 999, true);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Large logs: a week-long kind of recording at 0.1 s per line, written in big blocks.

int BigLog(const QString& path, long long lines, int channels) {
    if (lines < 0 || channels < 1 || channels > 128)
        Fail(QStringLiteral("bad size: %1 lines, %2 channels").arg(lines).arg(channels));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) Fail(QStringLiteral("cannot create %1: %2").arg(path, f.errorString()));
    const char codes[] = "BBBBEU";
    static const char* const names[] = {"X", "Y", "Z", "3D", "E", "U"};
    std::string out;
    for (int c = 0; c < channels; ++c) out += codes[c % 6];
    out += " Date;";
    for (int c = 0; c < channels; ++c) out += std::string(names[c % 6]) + (c >= 6 ? std::to_string(c / 6) : "") + ';';
    out += "User\n";

    Rng rng(99);
    std::vector<double> level(static_cast<std::size_t>(channels), 0.0);
    const double scale[] = {40, 40, 40, 70, 8, 600};  // typical size per kind of channel
    for (int c = 0; c < channels; ++c) level[std::size_t(c)] = scale[c % 6];
    const long long startTenths = std::llround(DemoStart() * 864000);
    long long cachedDay = -1;
    char date[16];
    char buf[kLogFieldMax];
    for (long long j = 0; j < lines; ++j) {
        // One line every 0.1 s from the start time on.
        const long long tenths = startTenths + j;
        const long long day = tenths / 864000;
        if (day != cachedDay) {
            cachedDay = day;
            FormatLogTimestamp(double(day), buf);
            std::memcpy(date, buf, 11);
        }
        const long long tod = tenths % 864000;
        out.append(date, 11);
        const int s = int(tod / 10);
        const char t[] = {char('0' + s / 36000),
                          char('0' + s / 3600 % 10),
                          ':',
                          char('0' + s / 600 % 6),
                          char('0' + s / 60 % 10),
                          ':',
                          char('0' + s % 60 / 10),
                          char('0' + s % 10),
                          ',',
                          char('0' + tod % 10),
                          ';'};
        out.append(t, sizeof t);
        for (int c = 0; c < channels; ++c) {
            double& v = level[std::size_t(c)];
            const double sc = scale[c % 6];
            v += (sc - v) * 0.001 + sc * 0.05 * (rng.Uniform() - 0.5);
            if (rng.Next() % 20000 == 0) v += sc * 20;  // now and then a switched-on appliance
            if (v < 0) v = -v;
            out.append(buf, std::size_t(FormatLogValue(float(v), buf)));
            out += ';';
        }
        if (j % 100000 == 99999) out += "CMarke " + std::to_string(j / 100000);
        else if (j % 7919 == 0) out += 'E';
        out += '\n';
        if (out.size() > (1u << 22)) {
            if (f.write(out.data(), qint64(out.size())) != qint64(out.size())) break;
            out.clear();
        }
    }
    f.write(out.data(), qint64(out.size()));
    if (!f.commit()) Fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// A week by a bed, from Monday 15 January 2024 00:00: a night-storage heater charging from 23:00
// to 06:00 every night, a train line passing at twenty past every hour from 05:00 to 22:00 on
// weekdays (some 90 seconds each), a reading lamp from 22:00 to 23:00. Channels X, Y, Z and
// their total 3D in nT, E in V/m.

int WeekLog(const QString& path, double step) {
    if (!(step >= 0.1 && step <= 3600)) Fail(QStringLiteral("bad step: %1 s").arg(step));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) Fail(QStringLiteral("cannot create %1: %2").arg(path, f.errorString()));
    std::string out = "BBBBE Date;X;Y;Z;3D;E;User\n";
    Rng rng(2024);
    const TDateTime start = EncodeDateTime({2024, 1, 15, 0, 0, 0, 0});
    const long long tenthsPerStep = std::llround(step * 10);
    const long long lines = 7LL * 864000 / tenthsPerStep;
    char buf[kLogFieldMax];
    double drift = 0;
    for (long long j = 0; j < lines; ++j) {
        const long long tenths = j * tenthsPerStep;
        const TDateTime t = start + double(tenths) / 864000.0;
        const int day = int(tenths / 864000);                 // 0 = Monday
        const double hour = double(tenths % 864000) / 36000;  // of the day
        drift += 0.02 * (rng.Uniform() - 0.5) - 0.001 * drift;
        double x = 9 + drift + rng.Normal() * 0.6, y = 7 + rng.Normal() * 0.6, z = 5 + rng.Normal() * 0.5;
        if (hour >= 23 || hour < 6) {  // the heater's coils under the bed
            x += 180 + 12 * std::sin(hour);
            y += 120;
            z += 60;
        }
        const double minute = std::fmod(hour * 60, 60);
        if (day < 5 && hour >= 5 && hour < 23 && minute >= 20 && minute < 21.5) {  // the train
            const double k = std::sin((minute - 20) / 1.5 * kPi);
            x += 420 * k;
            y += 260 * k;
            z += 90 * k;
        }
        double e = 1.2 + rng.Normal() * 0.1;
        if (hour >= 22 && hour < 23) e += 18;  // the lamp's cable along the bed
        x = std::fabs(x), y = std::fabs(y), z = std::fabs(z), e = std::fabs(e);
        out.append(buf, std::size_t(FormatLogTimestamp(t, buf) - 2));
        out += ';';
        for (double v : {x, y, z, std::sqrt(x * x + y * y + z * z), e}) {
            out.append(buf, std::size_t(FormatLogValue(float(v), buf)));
            out += ';';
        }
        out += '\n';
        if (out.size() > (1u << 22)) {
            if (f.write(out.data(), qint64(out.size())) != qint64(out.size())) break;
            out.clear();
        }
    }
    f.write(out.data(), qint64(out.size()));
    if (!f.commit()) Fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    return 0;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: kavsoft-gen demo DIR\n"
                 "       kavsoft-gen log FILE LINES [CHANNELS]\n"
                 "       kavsoft-gen week FILE [STEP]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() >= 3 && a[1] == u"demo") return Demo(a[2]);
    if (a.size() >= 4 && a[1] == u"log") {
        bool ok1 = false, ok2 = true;
        const long long lines = a[3].toLongLong(&ok1);
        const int channels = a.size() >= 5 ? a[4].toInt(&ok2) : 6;
        if (!ok1 || !ok2) Usage();
        return BigLog(a[2], lines, channels);
    }
    if (a.size() >= 3 && a[1] == u"week") {
        bool ok = true;
        const double step = a.size() >= 4 ? a[3].toDouble(&ok) : 0.1;
        if (!ok) Usage();
        return WeekLog(a[2], step);
    }
    Usage();
}
