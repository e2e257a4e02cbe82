#pragma once
// The report's document as a QTextDocument, for the PDF's pages and the HTML file.

#include "render/reportdoc.h"

#include <QTextDocument>

#include <memory>

namespace kav {

// The font of every text of the report, in every format.
inline constexpr const char* kReportFontFamily = "DejaVu Sans";

enum class TTextPictures {
    Vectors,  // objects that replay the recorded drawings (printing)
    Named,    // images named "report-picture-N" (1-based, in document order) without pixels (HTML)
};

// The document of doc's blocks. Named pictures are doc's pictures in document order, cells first
// where they come first.
std::unique_ptr<QTextDocument> ToTextDocument(const TReportDocument& doc, TTextPictures pictures);

// The document's pictures in the order ToTextDocument names them.
std::vector<const TDocImage*> DocumentImages(const TReportDocument& doc);

// Lays the document out on pages of `size` and moves a heading that would stand last on a page
// (with less than `keep` of its next block below it) to the next page.
void PaginateReport(QTextDocument& document, const QSizeF& size, double keep);

}  // namespace kav
