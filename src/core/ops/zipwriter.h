#pragma once
// A zip file written front to back to a sink (the atomic writer): small members deflated whole,
// one large member as deflate pieces made elsewhere (on several threads) and handed over in
// order. Sizes past 4 GiB get the zip64 records.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kav {

// Raw deflate of one piece of a member that is deflated in pieces: ends on a byte boundary with
// a full flush, so that pieces made independently follow each other in one stream. Reuses the
// thread's compressor.
struct DeflatedPiece {
    std::string bytes;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;  // bytes before compressing
};
void DeflatePiece(const char* data, std::size_t size, DeflatedPiece& out);

class TZipWriter {
public:
    using Sink = std::function<void(const char* data, std::size_t size)>;
    explicit TZipWriter(Sink sink) : m_sink(std::move(sink)) {}

    // A member deflated whole.
    void Add(const QString& name, const QByteArray& bytes);

    // A member in pieces: Begin, Piece for each in order, End. `large`: the member may pass
    // 4 GiB before compressing (its sizes then go in zip64 fields).
    void Begin(const QString& name, bool large);
    void Piece(const DeflatedPiece& piece);
    void End();

    // The central directory and its end; nothing may be added after it.
    void Finish();

private:
    struct Entry {
        QByteArray name;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0, size = 0, offset = 0;
        bool descriptor = false, zip64 = false;
    };
    void Write(const std::string& bytes);
    void LocalHeader(const Entry& e);

    Sink m_sink;
    std::uint64_t m_offset = 0;
    std::vector<Entry> m_entries;
};

}  // namespace kav
