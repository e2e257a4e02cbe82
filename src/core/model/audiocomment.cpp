/*
 * Builds audio comments from a decoded file, from another comment of the same file, or without
 * sound.
 */
#include "core/model/audiocomment.h"

namespace kav {

// Times count in days: 16000 samples at 8000 per second add 2 / 86400.
TWaveFile::TWaveFile(const QString& fileName, TDateTime startTime, long long sampleCount, int sampleRate, TEnvelope envelope)
    : SampleCount(sampleCount),
      SampleRate(sampleRate),
      Envelope(std::move(envelope)),
      StartTime(startTime),
      EndTime(startTime + double(sampleCount) / sampleRate / 86400.0),
      FileName(fileName) {}

TWaveFile::TWaveFile(const TWaveFile& decoded, TDateTime startTime) : TWaveFile(decoded) {
    StartTime = startTime;
    EndTime = startTime + (decoded.EndTime - decoded.StartTime);
    // The copied index belongs to decoded's place, not this one.
    SampleIndex = -1;
}

std::unique_ptr<TWaveFile> TWaveFile::WithoutSound(const QString& fileName, TDateTime startTime) {
    std::unique_ptr<TWaveFile> w(new TWaveFile);
    w->StartTime = startTime;
    w->EndTime = startTime;
    w->FileName = fileName;
    w->HasSound = false;
    return w;
}

}  // namespace kav
