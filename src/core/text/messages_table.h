#pragma once
// The message table's columns (constant data).

namespace kav::detail {

constexpr int kMessageRows = 310;

extern const char* const kGerman[kMessageRows];
extern const char* const kEnglish[kMessageRows];
extern const char* const kFrench[kMessageRows];
extern const char* const kSpanish[kMessageRows];

}  // namespace kav::detail
