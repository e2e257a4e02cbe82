#pragma once
// The photos of a survey: when each was taken (the camera's EXIF time, else the file's
// modification time), how the camera was held, and which measuring place's time window holds
// it. Decoding and scaling the pixels is the report's drawing side (render/photo).

#include "core/base/kavtypes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kav {

struct TPhotoInfo {
    QString File;
    // The wall-clock time the photo was taken as the camera's clock had it: EXIF
    // DateTimeOriginal (with its sub-seconds), else the file's modification time in local time;
    // 0 when neither is known (a file that cannot be read).
    TDateTime CaptureTime = 0;
    bool FromExif = false;
    // EXIF orientation 1 ... 8 (1: upright as stored; 6: turn 90° clockwise to view).
    int Orientation = 1;
};

// Reads what the photo's metadata says; a file without EXIF (or not an image the library knows)
// gets the modification time and orientation 1. Only regular files are opened: a FIFO named as a
// photo would block.
TPhotoInfo ReadPhotoInfo(const QString& file);

// Whether a file is a photo the report takes, by its name: .jpg, .jpeg, .png in any case.
bool IsPhotoFileName(const QString& file);
// The photos directly in folder (no subfolders), sorted by name; throws KavError when the folder
// cannot be read.
QStringList PhotosInFolder(const QString& folder);

// The time of a measuring place as a photo is matched against it (inclusive at both ends).
struct TPlaceSpan {
    int Recording = 0;  // in the survey's order
    int Place = 0;      // the place's index within its recording
    TDateTime From = 0, To = 0;
};

// The span that holds the capture time shifted by shiftSeconds (added to the camera's time);
// of several (recordings that overlap, a place's last sample that is the next one's first) the
// one that starts last. -1 when none holds it or the time is unknown.
int SpanOfPhoto(const std::vector<TPlaceSpan>& spans, const TPhotoInfo& photo, double shiftSeconds);

}  // namespace kav
