#pragma once
// Multi-point measurement files (".4PM", ".6PM", ...): a header line naming one quantity per
// column with its unit code, then one line of values per measuring point.

#include "core/multipoint/mpdataset.h"

#include <QString>
#include <QStringList>

namespace kav {

// The fields of a line of a multi-point file. ';' separates; outside quotes characters 0..32
// also end a field and are skipped; a field beginning with '"' runs to the closing quote (a
// doubled quote stands for one). A leading ';' gives an empty first field, a trailing one an
// empty last field. With maxFields >= 0 splitting stops after that many fields (the rest of a
// long line is not looked at).
QStringList SplitMPLine(const QString& line, qsizetype maxFields = -1);

// The value of a point field: ',' read as a decimal point; anything that is not a finite
// number in full counts as 0.
double ParseMPValue(const QString& field);

// PointCount of a file's data sets: 4 for ".4PM", 6 for ".6PM" (case ignored), otherwise the
// number of point lines read.
int MPPointCount(const QString& fileName, int linesRead);

// The most data sets (quantities, columns) a file may have: the window lists each in a menu and
// "Copy all" puts every chart into one picture, which must stay a size that can be made.
constexpr int kMPMaxDataSets = 256;

// The largest file read: a measurement has at most eleven lines, this is far beyond any real one.
constexpr qint64 kMPMaxFileBytes = 64LL << 20;

// Puts the data sets of the first data set's unit first (the order of the others is not kept).
// Each data set that is not of the first unit is exchanged with the next one after it that is.
void GroupByUnit(TMPDataSetList& dataSets);

struct MPReadResult {
    bool handled = false;     // false: not a multi-point name, nothing was read
    QString caption;          // the window caption, set also when the read fails
    TMPDataSetList dataSets;  // after a point error: the points read so far, PointCount 0
    QString error;            // empty when the file was read in full
};

// Reads a multi-point file. A name whose extension lacks "PM" as its third and fourth
// characters is not touched (handled = false). Failures come back in `error`, never thrown.
MPReadResult ReadMPFile(const QString& fileName);

}  // namespace kav
