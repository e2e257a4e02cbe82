#pragma once
// The log reader's header and channel set-up: the header line and the kind of line end, the
// channels it names, and the arrays sized for the samples before the ranges are placed into them.

#include "core/model/recording.h"

#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QFile;

namespace kav::logparse {

struct Header {
    std::string line;
    qint64 dataStart = 0;  // first byte after the header line
    char eol = '\n';       // what ends the lines: LF (optionally after CR), or a lone CR
};

// The first line of f (of `size` bytes, read from its start), without a UTF-8 byte order mark;
// nothing when the file holds no line break within the header limit and is longer than it
// (then it is no log).
std::optional<Header> ReadHeader(QFile& f, qint64 size);

// Adds the channels the header line names (with the palette's colours) to rec, which holds
// none. Throws KavError when it names none or too many.
void CreateChannels(TRecording& rec, const std::string& header);

// Where the ranges write their samples.
struct ArrayTargets {
    int channels = 0;
    qint64 capacity = 0;  // samples
    double* times = nullptr;
    std::vector<float*> values;
    std::vector<std::uint8_t*> marks;
};

// Gives the time axis and every channel room for `samples` samples, not filled (every cell is
// written before it counts; pages never written cost no memory), and returns where they are.
ArrayTargets SizeArrays(TRecording& rec, qint64 samples);

// Frees the arrays of rec for another try at sizing them.
void ReleaseArrays(TRecording& rec);

// Cuts the arrays to the `count` samples that were read without moving them: the room behind
// stays reserved, and pages of it that were written are given back.
void ShrinkTo(TRecording& rec, qint64 count);

}  // namespace kav::logparse
