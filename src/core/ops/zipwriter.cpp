/*
 * Writes a zip archive strictly front to back into a sink, so nothing already written is corrected
 * later. Content known in full goes through Add, with its checksum and sizes in the header;
 * content that grows goes through Begin, Piece and End, which put them in a descriptor behind the
 * data. Both record an entry in m_entries, from which Finish writes the central directory, so
 * Finish comes last. Piece and End work on the newest entry, so no other entry may be started
 * between Begin and its End. DeflatePiece touches no archive state and can prepare pieces on
 * several threads.
 */
#include "core/ops/zipwriter.h"

#include "core/base/kavtypes.h"
#include "core/text/texts.h"

#include <zlib.h>

#include <limits>
#include <memory>

namespace kav {
namespace {

constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
// Day and month count from 1 in this format, so a plain zero would be no valid date; the value is
// 0x0021.
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1 January 1980, as a zip without dates

// Zip fields are little-endian whatever the machine: 0x1234 goes out as 34 12. The wider versions
// build on this, low half first.
void Put16(std::string& s, unsigned v) {
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}
void Put64(std::string& s, std::uint64_t v) {
    Put32(s, std::uint32_t(v & kMax32));
    Put32(s, std::uint32_t(v >> 32));
}

// A raw deflate compressor of the thread (level 1: the pieces of a worksheet compress to a sixth
// at a fraction of the default level's time).
struct Deflater {
    // Zeroed, so that zlib uses its own allocation functions.
    z_stream z{};
    bool ready = false;
    ~Deflater() {
        if (ready) deflateEnd(&z);
    }
    // The level counts at the first call alone; later calls reset the stream and keep it. A
    // Deflater must therefore serve a single level. The negative window bits ask for raw deflate
    // without zlib's header and trailer, as a zip entry holds it.
    z_stream& Stream(int level) {
        if (!ready) {
            if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
            ready = true;
        } else {
            deflateReset(&z);
        }
        return z;
    }
};

// Compresses a block in one call, starting from a reset stream, so the result refers to nothing
// compressed before it. The output is first sized for the worst case, with 16 bytes more for the
// flush marker, then cut to what was used. Z_FULL_FLUSH ends with Z_OK and leaves the stream open;
// Z_FINISH ends with Z_STREAM_END.
void Deflate(const char* data, std::size_t size, int level, int flush, std::string& out) {
    thread_local Deflater fast, normal;
    z_stream& z = (level == 1 ? fast : normal).Stream(level);
    out.resize(deflateBound(&z, uLong(size)) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, flush);
    if (rc != Z_OK && rc != Z_STREAM_END) throw KavError(Tr(TextId::ZipCompressionFailed).arg(rc));
    out.resize(out.size() - z.avail_out);
}

}  // namespace

void DeflatePiece(const char* data, std::size_t size, DeflatedPiece& out) {
    // Pieces are at most a few MB: one call of deflate takes them whole, into the thread's buffer
    // of the worst case; the piece keeps only what it needs.
    thread_local std::string buffer;
    Deflate(data, size, 1, Z_FULL_FLUSH, buffer);
    out.bytes.assign(buffer);
    // The checksum covers the uncompressed bytes, as zip requires, and Piece later joins it with
    // those of the other pieces.
    out.crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data), uInt(size)));
    out.size = size;
}

// Advances m_offset with the bytes written; the offsets in the directory depend on it.
void TZipWriter::Write(const std::string& bytes) {
    m_sink(bytes.data(), bytes.size());
    m_offset += bytes.size();
}

void TZipWriter::LocalHeader(const Entry& e) {
    std::string h;
    Put32(h, 0x04034b50);
    Put16(h, e.zip64 ? 45 : 20);
    Put16(h, e.descriptor ? 0x0008 : 0);
    Put16(h, 8);  // deflate
    Put16(h, 0);
    Put16(h, kDosDate);
    Put32(h, e.descriptor ? 0 : e.crc);
    // With a descriptor the sizes are not known yet: zero, or for zip64 the marker that sends
    // readers to the extra field.
    Put32(h, e.descriptor ? (e.zip64 ? kMax32 : 0) : std::uint32_t(e.compressed));
    Put32(h, e.descriptor ? (e.zip64 ? kMax32 : 0) : std::uint32_t(e.size));
    Put16(h, unsigned(e.name.size()));
    // The extra field takes 20 bytes: an id and a length of 2 each, then two sizes of 8, left zero
    // until the descriptor gives them.
    Put16(h, e.zip64 ? 20 : 0);
    h.append(e.name.constData(), std::size_t(e.name.size()));
    if (e.zip64) {
        Put16(h, 0x0001);
        Put16(h, 16);
        Put64(h, 0);
        Put64(h, 0);
    }
    Write(h);
}

void TZipWriter::Add(const QString& name, const QByteArray& bytes) {
    Entry e;
    e.name = name.toUtf8();
    // Taken before the header is written, since the directory must point at the header and not at
    // the data.
    e.offset = m_offset;
    std::string data;
    Deflate(bytes.constData(), std::size_t(bytes.size()), 6, Z_FINISH, data);
    e.crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
    e.compressed = data.size();
    e.size = std::uint64_t(bytes.size());
    LocalHeader(e);
    Write(data);
    m_entries.push_back(std::move(e));
}

// Whether the entry is zip64 must be decided here, before its size is known, because the header
// goes out at once and the descriptor's field widths follow from it.
void TZipWriter::Begin(const QString& name, bool large) {
    Entry e;
    e.name = name.toUtf8();
    e.offset = m_offset;
    e.descriptor = true;
    e.zip64 = large;
    LocalHeader(e);
    m_entries.push_back(std::move(e));
}

void TZipWriter::Piece(const DeflatedPiece& piece) {
    Entry& e = m_entries.back();
    // Joins the checksums without reading the data again; this needs the length of the appended
    // piece. It must run before e.size grows, as a size of zero marks the first piece. Pieces must
    // arrive in the order of their content.
    e.crc = e.size == 0 ? piece.crc : std::uint32_t(crc32_combine64(e.crc, piece.crc, z_off64_t(piece.size)));
    e.size += piece.size;
    e.compressed += piece.bytes.size();
    Write(piece.bytes);
}

void TZipWriter::End() {
    Entry& e = m_entries.back();
    // The pieces end in full flushes: an empty last block closes the stream.
    static const std::string kLastBlock("\x03\x00", 2);
    e.compressed += kLastBlock.size();
    Write(kLastBlock);
    // The header already announced 32-bit sizes, so a larger entry can no longer be switched to
    // zip64.
    if (!e.zip64 && (e.size > kMax32 || e.compressed > kMax32)) throw KavError(Tr(TextId::ZipWorksheetTooLarge));
    std::string d;
    Put32(d, 0x08074b50);
    Put32(d, e.crc);
    if (e.zip64) {
        Put64(d, e.compressed);
        Put64(d, e.size);
    } else {
        Put32(d, std::uint32_t(e.compressed));
        Put32(d, std::uint32_t(e.size));
    }
    Write(d);
}

void TZipWriter::Finish() {
    const std::uint64_t start = m_offset;
    std::string cd;
    for (const Entry& e : m_entries) {
        // An entry begun as zip64 keeps 64-bit sizes here even when it turned out small.
        const bool bigSize = e.zip64 || e.size > kMax32 || e.compressed > kMax32;
        const bool bigOffset = e.offset > kMax32;
        std::string extra;
        // The extra field holds just the values whose 32-bit fields carry the marker, in fixed
        // order: size, compressed size, offset. An entry with only a large offset has 8 bytes of
        // fields and 12 in total; with both, 24 and 28.
        if (bigSize || bigOffset) {
            std::string fields;
            if (bigSize) {
                Put64(fields, e.size);
                Put64(fields, e.compressed);
            }
            if (bigOffset) Put64(fields, e.offset);
            Put16(extra, 0x0001);
            Put16(extra, unsigned(fields.size()));
            extra += fields;
        }
        Put32(cd, 0x02014b50);
        Put16(cd, 0x0300 | 45);  // made on Unix
        Put16(cd, e.zip64 || bigOffset ? 45 : 20);
        Put16(cd, e.descriptor ? 0x0008 : 0);
        Put16(cd, 8);
        Put16(cd, 0);
        Put16(cd, kDosDate);
        Put32(cd, e.crc);
        Put32(cd, bigSize ? kMax32 : std::uint32_t(e.compressed));
        Put32(cd, bigSize ? kMax32 : std::uint32_t(e.size));
        Put16(cd, unsigned(e.name.size()));
        Put16(cd, unsigned(extra.size()));
        Put16(cd, 0);
        Put16(cd, 0);
        Put16(cd, 0);
        // The Unix mode sits in the upper 16 bits, which readers interpret by the system named in
        // the version field above.
        Put32(cd, 0100644u << 16);  // a plain file, rw-r--r--
        Put32(cd, bigOffset ? kMax32 : std::uint32_t(e.offset));
        cd.append(e.name.constData(), std::size_t(e.name.size()));
        cd += extra;
    }
    Write(cd);
    const std::uint64_t size = cd.size();
    std::string end;
    // A count of 0xffff is itself the marker for zip64, so 65534 entries are the most the short
    // record states.
    const bool big = start > kMax32 || size > kMax32 || m_entries.size() > 0xfffe;
    if (big) {
        // The locator after the zip64 record must give that record's position, so it is taken
        // before anything of the end is written.
        const std::uint64_t at = m_offset;
        Put32(end, 0x06064b50);
        // The record's length without its signature and this field: 56 - 12 = 44.
        Put64(end, 44);
        Put16(end, 45);
        Put16(end, 45);
        Put32(end, 0);
        Put32(end, 0);
        Put64(end, m_entries.size());
        Put64(end, m_entries.size());
        Put64(end, size);
        Put64(end, start);
        Put32(end, 0x07064b50);
        Put32(end, 0);
        Put64(end, at);
        Put32(end, 1);
    }
    // The classic end record closes the archive in both cases; with zip64 its fields hold markers
    // that send readers to the record above.
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, big ? 0xffff : unsigned(m_entries.size()));
    Put16(end, big ? 0xffff : unsigned(m_entries.size()));
    Put32(end, big ? kMax32 : std::uint32_t(size));
    Put32(end, big ? kMax32 : std::uint32_t(start));
    Put16(end, 0);
    Write(end);
}

}  // namespace kav
