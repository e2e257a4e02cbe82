#pragma once
// What a file's name alone says about its kind: the loader picks its reader by it, the
// multi-point reader and the launcher ask it before they open anything.

#include <QString>

namespace kav {

// True when the upper-cased extension (dot included) has "PM" as its third and fourth characters.
bool IsMultiPointName(const QString& fileName);
// True for the ".KRD" document type.
bool IsDocumentName(const QString& fileName);
// True for a survey file, ".kavsurvey" in any case.
bool IsSurveyName(const QString& fileName);

}  // namespace kav
