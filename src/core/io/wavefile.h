#pragma once
// Audio comments: spoken notes of the analyser as RIFF/WAVE files next to the log.

#include "model/kavtypes.h"

#include <QIODevice>
#include <QString>

#include <vector>

namespace kav {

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
    std::vector<int> Samples;  // 0..255
};

class TWaveFile {
public:
    // Opens and parses the file, computes EndTime and the envelope. Throws KavError on failure.
    TWaveFile(const QString& fileName, TDateTime startTime);

    TRIFFchunk Chunk;
    std::vector<double> Envelope;  // loudness per 10 ms cell, 0..1
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    TRect ScreenRect = TRect::None();
    int SampleIndex = -1;
    QString FileName;  // full path

private:
    void BuildEnvelope();
};

}  // namespace kav
