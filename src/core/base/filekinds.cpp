/*
 * Classifies a file by the text from its last dot on, without touching the disk; a dot that
 * belongs to a folder name, before the last slash or backslash, does not count.
 */
#include "core/base/filekinds.h"

#include <algorithm>

namespace kav {

bool IsMultiPointName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    if (dot < 0 || dot < slash) return false;
    // Index 0 is the dot, so "x.kpm" matches through ".KPM", while ".pmx" has "MX" there and does
    // not; characters after the fourth are ignored.
    return fileName.mid(dot).toUpper().mid(2, 2) == u"PM";
}

bool IsDocumentName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return dot >= 0 && dot > slash && fileName.mid(dot).toUpper() == u".KRD";
}

bool IsSurveyName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return dot >= 0 && dot > slash && fileName.mid(dot).compare(u".kavsurvey", Qt::CaseInsensitive) == 0;
}

}  // namespace kav
