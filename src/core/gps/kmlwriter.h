#pragma once
// The KML document written while it is produced: styles, lines of points and pins go out as
// they come, so a long recording's export holds no more than a buffer of text.

#include <QString>
#include <QStringView>
#include <QXmlStreamWriter>

#include <cstddef>
#include <functional>
#include <memory>

namespace kav {

// What the export produces, in document order.
class TKmlOutput {
public:
    virtual ~TKmlOutput() = default;
    virtual void Style(const QString& hex) = 0;  // the style "Stil" + hex (BBGGRR)
    // A line placemark of the style url; its points follow, then EndLine.
    virtual void BeginLine(const QString& styleUrl, const QString& name) = 0;
    virtual void Point(double lon, double lat, double height) = 0;
    virtual void EndLine() = 0;
    virtual void Pin(const QString& name, double lon, double lat) = 0;

    // The `count` points of the open line, made in runs: run(first, last, emit) calls
    // emit(lon, lat, height) for the points first..last-1 in order, first a multiple of
    // kKmlPointRun. Runs may be made on several threads at once. After every `perLine`-th point
    // the line ends and one of the same style and name begins.
    using PointEmit = std::function<void(double lon, double lat, double height)>;
    using PointRun = std::function<void(std::size_t first, std::size_t last, const PointEmit& emit)>;
    virtual void LinePoints(std::size_t count, std::size_t perLine, const QString& styleUrl, const QString& name,
                            const PointRun& run);
};

constexpr std::size_t kKmlPointRun = 4096;

// A number as KML wants it: up to 15 significant digits, "." as decimal point, never an exponent.
QString KmlNumber(double v);
// The same at out, which has room for kKmlNumberMax bytes; returns the end. Bytes of that room
// past the end may have been written.
constexpr int kKmlNumberMax = 400;
char* KmlNumberChars(double v, char* out);

// Writes UTF-8 KML 2.2 to a sink in pieces of about 1 MiB. The sink may throw; the writer is
// then left unfinished.
class TKmlWriter final : public TKmlOutput {
public:
    using Sink = std::function<void(const char* data, qint64 size)>;
    // Writes the head: the declaration, <kml>, <Document> and its name.
    TKmlWriter(Sink sink, const QString& documentName);
    ~TKmlWriter() override;
    TKmlWriter(const TKmlWriter&) = delete;
    TKmlWriter& operator=(const TKmlWriter&) = delete;

    void Style(const QString& hex) override;
    void BeginLine(const QString& styleUrl, const QString& name) override;
    void Point(double lon, double lat, double height) override;
    // A point given as its "lon,lat,height" text.
    void PointText(QStringView line);
    void EndLine() override;
    void Pin(const QString& name, double lon, double lat) override;
    // The points formatted in blocks on the cores of the thread budget, written in order.
    void LinePoints(std::size_t count, std::size_t perLine, const QString& styleUrl, const QString& name,
                    const PointRun& run) override;
    void PinText(const QString& name, const QString& coordinates);
    // Closes the document and hands the rest to the sink.
    void Finish();
    // True once the XML writer met a character it cannot write; the next hand-over to the sink
    // (and Finish) then throws KavError instead.
    bool Failed() const { return m_xml.hasError(); }

private:
    class Buffer;
    void Drain(bool all);

    Sink m_sink;
    std::unique_ptr<Buffer> m_buffer;
    QXmlStreamWriter m_xml;
};

}  // namespace kav
