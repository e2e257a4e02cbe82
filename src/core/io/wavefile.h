#pragma once
// Audio comments: spoken notes of the analyser as RIFF/WAVE files next to the log.

#include "base/kavtypes.h"

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kav {

// Bounds of what one sound file may make the program hold: its envelope (a day of sound) and
// its sample bytes while the envelope is built.
constexpr long long kMaxEnvelopeCells = 100LL * 3600 * 24;
constexpr long long kMaxSoundBytes = 256LL << 20;  // of "data" in one file (9 hours at 8 kHz)
// Of a whole sound file: its sound data and room for other chunks beside it.
constexpr long long kMaxSoundFileBytes = kMaxSoundBytes + (16LL << 20);

// The parsed sound file. Only the first byte of each sample group counts (the device records
// 8-bit mono); several "data" chunks are appended.
class TRIFFchunk {
public:
    // Parses from the device's current position to its end. Throws KavError for a file that is
    // not RIFF/WAVE ("TRiffChunk.Create: Invalid File"), for data before the format, for samples
    // of fewer than 8 bits and for a chunk size above 2147483647.
    explicit TRIFFchunk(QIODevice& file);
    TRIFFchunk() = default;

    int FormatTag = 0;
    int ChannelCount = 0;
    int BitsPerSample = 0;
    int SampleRate = 0;
    std::vector<std::uint8_t> Samples;  // 0..255, one byte each (the device's samples are 8-bit)
};

// The loudness envelope, shared between the audio comments of one sound file: a file named by
// many lines is decoded once and its cells are held once.
class TEnvelope {
public:
    TEnvelope() = default;
    explicit TEnvelope(std::vector<double> cells)
        : m_cells(std::make_shared<const std::vector<double>>(std::move(cells))) {}
    std::size_t size() const { return m_cells ? m_cells->size() : 0; }
    bool empty() const { return size() == 0; }
    double operator[](std::size_t i) const { return (*m_cells)[i]; }
    const double* begin() const { return m_cells ? m_cells->data() : nullptr; }
    const double* end() const { return m_cells ? m_cells->data() + m_cells->size() : nullptr; }

private:
    std::shared_ptr<const std::vector<double>> m_cells;
};

class TWaveFile {
public:
    // Opens and parses the file, computes EndTime and the envelope. Throws KavError on failure.
    // The samples are let go once the envelope is built (Chunk.Samples is then empty): nothing
    // else needs them, the player reads the file itself.
    TWaveFile(const QString& fileName, TDateTime startTime);
    // Another comment for the same sound file, starting at startTime: shares the envelope.
    TWaveFile(const TWaveFile& decoded, TDateTime startTime);
    // A note whose sound file could not be read (missing, damaged, too large): it keeps its
    // reference, so that saving writes it again, but has no length and no envelope, so it gets
    // no bar and cannot be played.
    static std::unique_ptr<TWaveFile> WithoutSound(const QString& fileName, TDateTime startTime);

    TRIFFchunk Chunk;
    long long SampleCount = 0;  // samples of the file
    TEnvelope Envelope;         // loudness per 10 ms cell, 0..1
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    TRect ScreenRect = TRect::None();
    int SampleIndex = -1;
    QString FileName;  // full path
    bool HasSound = true;  // false for a note made by WithoutSound

private:
    TWaveFile() = default;
    void BuildEnvelope();
};

}  // namespace kav
