#pragma once
// An audio comment: a spoken note of the analyser that the recording holds beside its samples,
// with where it starts and ends on the time axis, its loudness envelope for the bar under the
// graph and the sound file it plays from. Reading that file is io/wavefile's work.

#include "core/base/kavtypes.h"

#include <QString>

#include <memory>
#include <vector>

namespace kav {

// The loudness envelope, shared between the audio comments of one sound file: a file named by
// many lines is decoded once and its cells are held once.
class TEnvelope {
public:
    TEnvelope() = default;
    explicit TEnvelope(std::vector<double> cells) : m_cells(std::make_shared<const std::vector<double>>(std::move(cells))) {}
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
    // A note whose sound file was read (ReadWaveFile): sampleCount samples at sampleRate per
    // second (above 0) from startTime on, and the envelope built from them.
    TWaveFile(const QString& fileName, TDateTime startTime, long long sampleCount, int sampleRate, TEnvelope envelope);
    // Another comment for the same sound file, starting at startTime: shares the envelope.
    TWaveFile(const TWaveFile& decoded, TDateTime startTime);
    // A note whose sound file could not be read (missing, damaged, too large): it keeps its
    // reference, so that saving writes it again, but has no length and no envelope, so it gets
    // no bar and cannot be played.
    static std::unique_ptr<TWaveFile> WithoutSound(const QString& fileName, TDateTime startTime);

    long long SampleCount = 0;  // samples of the file
    int SampleRate = 0;         // per second
    TEnvelope Envelope;         // loudness per 10 ms cell, 0..1
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    int SampleIndex = -1;
    QString FileName;      // full path
    bool HasSound = true;  // false for a note made by WithoutSound

private:
    TWaveFile() = default;
};

}  // namespace kav
