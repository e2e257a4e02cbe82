#pragma once
// The sound files of the audio comments: RIFF/WAVE files next to the log, parsed, and read into
// the model's TWaveFile (its length and loudness envelope).

#include "core/base/kavtypes.h"
#include "core/model/audiocomment.h"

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

// The loudness envelope of 8-bit samples at rate samples per second (above 0): one cell per
// 10 ms, each 0..1. Throws KavError when the cells would exceed kMaxEnvelopeCells.
TEnvelope BuildEnvelope(const std::vector<std::uint8_t>& samples, int rate);

// Opens and parses the sound file of a note starting at startTime: its length and envelope
// (the samples are let go once the envelope is built: the player reads the file itself).
// Throws KavError for a file that cannot be read, is too large or is no usable RIFF/WAVE.
std::unique_ptr<TWaveFile> ReadWaveFile(const QString& fileName, TDateTime startTime);

}  // namespace kav
