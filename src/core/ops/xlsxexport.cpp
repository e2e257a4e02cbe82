/*
 * Turns a range of a recording into an .xlsx workbook: a sheet of values, plus a chart sheet and a
 * long-term sheet where they apply. ExportXlsxFile first settles what the rows are (samples, or
 * periods when the samples do not fit a sheet), then the columns and the comment cells, and all
 * later steps read these without changing them. The cells are gone through twice: FindStyles
 * numbers the formats by first use, then AddWorksheet writes the cells with those numbers, so both
 * passes must pick a cell's format in the same way. The package parts go out before the sheets
 * they announce, and the output file is committed only after the zip is finished.
 */
#include "core/base/filename.h"
#include "core/ops/xlsxexport.h"
#include "core/ops/xlsxcells.h"
#include "core/ops/xlsxlongterm.h"

#include "core/base/atomicfile.h"
#include "core/base/parallelblocks.h"
#include "core/io/blockwriter.h"
#include "core/io/logwriter.h"
#include "core/model/datetime.h"
#include "core/model/units.h"
#include "core/ops/zipwriter.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// The workbook is written as its parts (XML in a zip), without a library between: the worksheet's
// rows are formatted and deflated in blocks on the budget's cores and go to the file in order,
// so nothing but the blocks in flight is held, and no scratch file is made. The worksheet's
// bytes are those the spreadsheet library of earlier versions wrote: the same styles in the
// same order of first use, numbers as "%.16G", strings inline.

namespace kav {
namespace {

// The unit of parallel work in both FindStyles and AddWorksheet; 20000 rows make three blocks, the
// last with 3616 rows.
constexpr qint64 kBlockRows = 8192;
constexpr int kMaxCellChars = 32767;  // a cell holds at most this many characters
constexpr int kDecimalKinds = 4;      // 0 to 3 decimals
// A kind is the evaluation level plus one, so kind 0 stands for a unit without levels and kind 1
// for level 0.
constexpr int kLevelKinds = 5;        // no levels, then levels 0 to 3

// Light tints of the graph's level colours, readable behind black figures.
constexpr std::array<std::uint32_t, kLevelKinds> kLevelFill = {0xFFFFFF, 0xC6EFCE, 0xFFF2A8, 0xFFC7CE, 0xF0C8F7};
// Indexed by the number of decimals, so it must keep kDecimalKinds entries in this order.
const char* const kNumberFormat[kDecimalKinds] = {"0", "0.0", "0.00", "0.000"};

// The cell formats: the header, the time, the comments, then one per decimals and level.
enum FormatKey { kHeader, kTime, kWrap, kFirstValue, kFormatKeys = kFirstValue + kDecimalKinds * kLevelKinds };
// Two decimals at level kind 1 give 3 + 2 * 5 + 1 = 14; Styles::Xml takes the key apart again with
// the same factors. Decimals must be 0 to 3 and the level kind 0 to 4, or the key runs into
// another format or past kFormatKeys.
constexpr int ValueKey(int decimals, int level) { return kFirstValue + decimals * kLevelKinds + level; }

// Leaves by exception, so callers need no return after it.
[[noreturn]] void Refuse(const QString& path, const QString& why) {
    throw KavError(Tr(TextId::FileCannotWrite).arg(path, why));
}

// printf's "%.16G".
char* NumberChars(double v, char* out) {
    // The result has no terminating zero: the returned end is its only limit. 16 significant
    // digits with sign, point and exponent stay below the 32 bytes that `out` must offer.
    char* end = std::to_chars(out, out + 32, v, std::chars_format::general, 16).ptr;
    // to_chars writes a lower-case exponent, as in 1e-05, where the "G" format has 1E-05.
    for (char* p = out; p < end; ++p)
        if (*p == 'e') *p = 'E';
    // One past the last character written, for the caller's copy.
    return end;
}

// The first `chars` characters (UTF-16 units, as a spreadsheet counts them) of UTF-8 text.
std::string_view FirstChars(std::string_view text, int chars, int& count) {
    // Counting goes on to the end of the text even after the cut is found, so `count` tells the
    // full length while the result holds only the part that fits.
    count = 0;
    std::size_t i = 0, cut = std::string_view::npos;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence, which presumes well-formed UTF-8 that
        // starts at a character's first byte.
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // A four-byte sequence lies beyond U+FFFF and is a surrogate pair in UTF-16, thus two
        // units.
        const int units = len == 4 ? 2 : 1;
        // The cut falls before the first character that does not fit whole: with 32766 units
        // counted and a limit of 32767, a two-unit character is left out rather than split. Once
        // set, the cut stays.
        if (cut == std::string_view::npos && count + units > chars) cut = i;
        count += units;
        i += std::size_t(len);
    }
    // A view into the caller's text, not a copy, so that text must outlive the result.
    return cut == std::string_view::npos ? text : text.substr(0, cut);
}

// One column of values: a channel's samples, or a figure of its samples in each period.
struct Column {
    // Points into the recording, which must stay alive and unchanged while the columns are used.
    const TKanal* channel = nullptr;
    // Sample goes with rows that are samples; the other three are read only when the rows are
    // periods.
    enum Figure { Sample, Minimum, Mean, Maximum } figure = Sample;
    std::string title;  // UTF-8
};

// The rows of the sheet: the samples From..To, or the periods over them.
struct Rows {
    // Not owned; Time reads the recording's time axis through it.
    const TRecording* rec = nullptr;
    qint64 from = 0;
    // Stays the number of samples when the rows are periods, so from + samples - 1 is the last
    // sample in either case. With 86400 samples in hourly rows, `samples` is 86400 and `count` is
    // far smaller.
    qint64 samples = 0;  // the samples from `from` on that the rows hold
    qint64 count = 0;
    // Doubles as the switch between the two kinds of rows: Time, CellValue and SheetColumns all
    // ask whether it is empty.
    std::vector<PeriodRow> periods;  // empty: one row per sample

    // `r` counts data rows from 0, without the header. A period is dated by its start, not its
    // middle or end.
    TDateTime Time(qint64 r) const {
        return periods.empty() ? rec->TimeAxis[std::size_t(from + r)] : periods[std::size_t(r)].start;
    }
};

// The value of column c in row r, or false for an empty cell.
bool CellValue(const Rows& rows, const Column& c, qint64 r, float& v) {
    // Called for the same cell by FindStyles and AddWorksheet, from several threads at once; it
    // only reads the rows and the channel, and writes nothing but `v`.
    const TKanal& ch = *c.channel;
    if (rows.periods.empty()) {
        const qint64 i = rows.from + r;
        // A channel may hold fewer samples than the time axis; its column is then empty in the
        // remaining rows.
        if (i >= ch.SampleCount()) return false;
        v = ch.Values()[std::size_t(i)];
        // NaN and infinity have no number form in a cell, so they count as empty. `v` has been set
        // by then, so callers must go by the result and not by `v`.
        return std::isfinite(v);
    }
    const PeriodRow& p = rows.periods[std::size_t(r)];
    float lo = 0, hi = 0;
    double mean = 0;
    // A period without figures for this channel gives an empty cell, not a zero.
    if (!PeriodFigures(ch, p.first, p.last, lo, mean, hi)) return false;
    // The mean is narrowed to float before the decimals and the level are chosen, so it is judged
    // with the same precision as a sample.
    v = c.figure == Column::Minimum ? lo : c.figure == Column::Maximum ? hi : float(mean);
    return std::isfinite(v);
}

// The one place that picks a value's format. FindStyles registers the key and AddWorksheet looks
// it up again, so a key computed differently in one of them would find index 0 and lose its
// format.
int ValueFormatKey(const Column& c, float v) {
    return ValueKey(LogValueDecimals(v), EvaluationLevel(c.channel->UnitCode, v) + 1);
}

// The workbook's styles in the order of their first use (as the spreadsheet library numbered
// them): xf 0 is the default, the first used format is 1.
struct Styles {
    // Filled together with `order`: for a used key k, order[index[k] - 1] is k.
    std::array<int, kFormatKeys> index{};  // 0: not used
    std::vector<int> order;                // the used keys by index - 1

    // Gives 0, the default format, for a key that no cell uses.
    int Of(int key) const { return index[std::size_t(key)]; }

    std::string Xml() const;
};

// One pass over `order` builds the xf entries and collects the number formats and fills they refer
// to; the tables are then written ahead of the entries, since the style sheet has a fixed order of
// sections. An xf's place in the list is the number cells refer to, so exactly one entry must be
// added per key.
std::string Styles::Xml() const {
    // Number formats, fonts, fills and borders numbered in the order the formats use them.
    std::vector<std::string> numFmts;
    // Distinct fill colours in order of first use, without the two fixed fills written before
    // them.
    std::vector<std::uint32_t> fills;
    // Gives equal codes one shared id. Ids below 164 are kept for built-in formats, so the first
    // code gets 164 and the next new one 165.
    auto numFmtId = [&](const char* code) {
        for (std::size_t k = 0; k < numFmts.size(); ++k)
            if (numFmts[k] == code) return int(164 + k);
        numFmts.emplace_back(code);
        return int(164 + numFmts.size() - 1);
    };
    // Fills 0 and 1 are the two fixed patterns written below, so the first tint is number 2. The
    // same tint with other decimals gets the same number again.
    auto fillId = [&](std::uint32_t rgb) {
        for (std::size_t k = 0; k < fills.size(); ++k)
            if (fills[k] == rgb) return int(2 + k);
        fills.push_back(rgb);
        return int(2 + fills.size() - 1);
    };
    // Note whether the second font and the second border are needed, which the header's xf names
    // as fontId 1 and borderId 1.
    bool bold = false, border = false;
    // Entry 0, the default format, stands before all used formats; that is why their indices begin
    // at 1.
    std::string xfs = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    // Must follow `order` exactly, as each round adds the entry for the next index.
    for (const int key : order) {
        if (key == kHeader) {
            bold = border = true;
            xfs +=
                "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyBorder=\"1\"/>";
        } else if (key == kTime) {
            xfs += "<xf numFmtId=\"" + std::to_string(numFmtId("yyyy-mm-dd hh:mm:ss.000")) +
                   "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
        } else if (key == kWrap) {
            xfs +=
                "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\"><alignment "
                "wrapText=\"1\"/></xf>";
        } else {
            // Undoes ValueKey: key 14 gives 14 - 3 = 11, so d = 2 and level = 1, the format "0.00"
            // with the tint 0xC6EFCE.
            const int d = (key - kFirstValue) / kLevelKinds, level = (key - kFirstValue) % kLevelKinds;
            const std::string fmt = std::to_string(numFmtId(kNumberFormat[d]));
            // Kind 0 is a unit without levels: it gets a number format but no fill, so the cell
            // stays untinted.
            if (level == 0)
                xfs += "<xf numFmtId=\"" + fmt +
                       "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
            else
                xfs += "<xf numFmtId=\"" + fmt + "\" fontId=\"0\" fillId=\"" +
                       std::to_string(fillId(kLevelFill[std::size_t(level)])) +
                       "\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyFill=\"1\"/>";
        }
    }
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // The section is left out when no used format has a number code, as in a sheet with a header
    // and no rows.
    if (!numFmts.empty()) {
        s += "<numFmts count=\"" + std::to_string(numFmts.size()) + "\">";
        // The ids count up from 164 in the same order in which numFmtId gave them out.
        for (std::size_t k = 0; k < numFmts.size(); ++k)
            s += "<numFmt numFmtId=\"" + std::to_string(164 + k) + "\" formatCode=\"" + numFmts[k] + "\"/>";
        s += "</numFmts>";
    }
    const std::string font = "<sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/>";
    // Font 0 is the plain one, font 1 the same in bold; the order matters because the entries name
    // fonts by position.
    s += "<fonts count=\"" + std::to_string(bold ? 2 : 1) + "\"><font>" + font + "</font>";
    if (bold) s += "<font><b/>" + font + "</font>";
    // The format reserves the first two fills for "none" and "gray125", so they are written even
    // when no cell is tinted, and counted in the 2.
    s += "</fonts><fills count=\"" + std::to_string(2 + fills.size()) +
         "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
    for (std::uint32_t rgb : fills) {
        char hex[16];
        // The colour is written as alpha, red, green, blue; the leading FF makes it opaque.
        std::snprintf(hex, sizeof hex, "FF%06X", unsigned(rgb));
        s += std::string("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"") + hex +
             "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    }
    s += "</fills><borders count=\"" + std::to_string(border ? 2 : 1) +
         "\"><border><left/><right/><top/><bottom/><diagonal/></border>";
    if (border) s += "<border><left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border>";
    s += "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    // The count takes in the default entry, which `order` does not hold.
    s += "<cellXfs count=\"" + std::to_string(order.size() + 1) + "\">" + xfs + "</cellXfs>";
    s += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/>"
         "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
         "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
    return s;
}

// The order of first use of the formats over all cells, row by row: found for blocks of rows on
// the budget's cores, the earliest cell of each format wins.
// The comment cells: rows in order and their texts, at most a cell's characters.
struct CommentCells {
    // Rising row numbers, parallel to `texts`. LowerBound needs the order, and AddWorksheet, which
    // steps through the cells along with the rows, needs each row at most once.
    std::vector<qint64> rows;
    // Views into the texts of the row comments, which must live as long as these cells.
    std::vector<std::string_view> texts;

    // The index of the first comment cell at or after `row`, or the number of cells when there is
    // none; a block of rows finds its starting point with it.
    std::size_t LowerBound(qint64 row) const {
        return std::size_t(std::lower_bound(rows.begin(), rows.end(), row) - rows.begin());
    }
};

// Every cell gets a running position, row by row, and a format's earliest position decides its
// rank. With two value columns a row is 4 wide: the header row has positions 0 to 3, the first
// data row its time at 4, values at 5 and 6 and its comment at 7. Blocks can be searched in any
// order, because only the smallest position counts.
Styles FindStyles(const Rows& rows, const std::vector<Column>& cols, const CommentCells& comments) {
    // Rounded up, so a part block at the end counts; no rows give no blocks.
    const std::size_t blocks = std::size_t((rows.count + kBlockRows - 1) / kBlockRows);
    constexpr qint64 kUnused = std::numeric_limits<qint64>::max();
    // The value columns plus the time before them and the comment after them.
    const qint64 width = qint64(cols.size()) + 2;
    // Each task writes only its own entry, so no lock is needed. At least one entry is kept, all
    // unused, when there are no rows.
    std::vector<std::array<qint64, kFormatKeys>> first(std::max<std::size_t>(blocks, 1));
    for (auto& f : first) f.fill(kUnused);
    RunTasks(blocks, [&](std::size_t b) {
        auto& f = first[b];
        const qint64 r0 = qint64(b) * kBlockRows, r1 = std::min(rows.count, r0 + kBlockRows);
        for (qint64 r = r0; r < r1; ++r) {
            // The position of the row's time cell; the header row takes the first `width`
            // positions, hence r + 1.
            const qint64 at = (r + 1) * width;
            f[kTime] = std::min(f[kTime], at);
            for (std::size_t c = 0; c < cols.size(); ++c) {
                float v = 0;
                // An empty cell is not written later, so it must not make a format count as used.
                if (!CellValue(rows, cols[c], r, v)) continue;
                const int key = ValueFormatKey(cols[c], v);
                // The + 1 steps over the time cell at the start of the row.
                f[std::size_t(key)] = std::min(f[std::size_t(key)], at + qint64(c) + 1);
            }
        }
    });
    std::array<qint64, kFormatKeys> earliest;
    earliest.fill(kUnused);
    // The header cells are written even for a sheet without rows and come before everything else,
    // so their format ranks first.
    earliest[kHeader] = 0;
    for (const auto& f : first)
        for (int k = 0; k < kFormatKeys; ++k)
            earliest[std::size_t(k)] = std::min(earliest[std::size_t(k)], f[std::size_t(k)]);
    // The comment is the last cell of its row: for row 0 and a width of 4 that is 2 * 4 - 1 = 7.
    // Only the first comment matters, as all comment cells share one format.
    if (!comments.rows.empty()) earliest[kWrap] = (comments.rows.front() + 2) * width - 1;
    Styles s;
    std::vector<int> keys;
    for (int k = 0; k < kFormatKeys; ++k)
        if (earliest[std::size_t(k)] != kUnused) keys.push_back(k);
    // Different keys cannot tie, since a position belongs to one cell and a cell has one format;
    // the order is thus the same however the blocks were shared out.
    std::sort(keys.begin(), keys.end(), [&](int a, int b) { return earliest[std::size_t(a)] < earliest[std::size_t(b)]; });
    for (int k : keys) {
        s.order.push_back(k);
        // Taken after the push, so the first key gets 1 and 0 keeps its meaning of "not used".
        s.index[std::size_t(k)] = int(s.order.size());
    }
    return s;
}

// The length is passed along, so the copy does not depend on a terminating zero.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// The mask drops anything above the lower 24 bits, which keeps the text to six digits and within
// the buffer.
std::string Hex6(TColorRGB c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", unsigned(c & 0xFFFFFF));
    return hex;
}

// The title of a chart or an axis.
std::string TitleXml(const std::string& escapedText, bool axis) {
    return "<c:title><c:tx><c:rich><a:bodyPr" + std::string(axis ? "" : "") + "/><a:lstStyle/><a:p><a:pPr><a:defRPr b=\"" +
           (axis ? "0" : "1") + "\"/></a:pPr><a:r><a:rPr lang=\"en-US\" b=\"" + (axis ? "0" : "1") + "\"/><a:t>" +
           escapedText + "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
}

// The chart sheet's chart: a line per value column shown (each channel's own colour), titled,
// its axes titled with the time and the channels' units, values without invented decimals.
std::string ChartXml(const std::vector<Column>& cols, const std::vector<int>& shown, const std::string& sheetRef,
                     qint64 lastRow, const std::string& title, const std::string& valueAxis, bool manyDays, int language) {
    // `sheetRef`, `title` and `valueAxis` go into the XML as they are, so the caller must have
    // escaped them. The series hold only references to cells of the values sheet and no copies of
    // the values.
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // Indexed by the program's language number; any number outside 0 to 3 falls back to "en-US".
    static const char* const kLang[] = {"de-DE", "en-GB", "fr-FR", "es-ES"};
    s += std::string("<c:lang val=\"") + (language >= 0 && language < 4 ? kLang[language] : "en-US") + "\"/>";
    s += "<c:chart>" + TitleXml(title, false) +
         "<c:autoTitleDeleted val=\"0\"/><c:plotArea><c:layout/><c:scatterChart>"
         "<c:scatterStyle val=\"lineMarker\"/><c:varyColors val=\"0\"/>";
    // A worksheet row number, counted from 1 with the header: 100 data rows end at row 101, and
    // the ranges run from $2 to $101.
    const std::string last = std::to_string(lastRow);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const int c = shown[k];
        // The time takes column A, so value column 0 is "B"; `c` indexes `cols`, while `k` only
        // numbers the series.
        const std::string col = XlsxColumnName(c + 1);
        const std::string n = std::to_string(k);
        s += "<c:ser><c:idx val=\"" + n + "\"/><c:order val=\"" + n + "\"/><c:tx><c:strRef><c:f>" + sheetRef + "!$" + col +
             "$1</c:f></c:strRef></c:tx><c:spPr><a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"" +
             Hex6(cols[std::size_t(c)].channel->Color) +
             "\"/></a:solidFill></a:ln></c:spPr><c:marker><c:symbol val=\"none\"/></c:marker>"
             "<c:xVal><c:numRef><c:f>" +
             sheetRef + "!$A$2:$A$" + last + "</c:f></c:numRef></c:xVal><c:yVal><c:numRef><c:f>" + sheetRef + "!$" + col +
             "$2:$" + col + "$" + last + "</c:f></c:numRef></c:yVal><c:smooth val=\"0\"/></c:ser>";
    }
    // The two ids tie the series to the axes below: 50010001 is the time axis and 50010002 the
    // value axis. Each axis must also name the other as the one it crosses.
    s += "<c:axId val=\"50010001\"/><c:axId val=\"50010002\"/></c:scatterChart>";
    // A scatter chart has value axes in both directions, so the time is formatted as a number; the
    // date is shown only when the rows reach into another day.
    s += "<c:valAx><c:axId val=\"50010001\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
         "<c:axPos val=\"b\"/>" +
         TitleXml(XlsxEscaped(Tr(TextId::WorkbookTime, language)), true) + "<c:numFmt formatCode=\"" +
         std::string(manyDays ? "yyyy-mm-dd hh:mm" : "hh:mm:ss") +
         "\" sourceLinked=\"0\"/>"
         "<c:majorTickMark val=\"out\"/><c:minorTickMark val=\"none\"/><c:tickLblPos val=\"low\"/>"
         "<c:crossAx val=\"50010002\"/><c:crosses val=\"autoZero\"/><c:crossBetween val=\"midCat\"/></c:valAx>";
    // "General" of its own, not the cells' "0.00": an axis label says 1742, not 1742.00.
    s += "<c:valAx><c:axId val=\"50010002\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
         "<c:axPos val=\"l\"/><c:majorGridlines/>" +
         TitleXml(valueAxis, true) +
         "<c:numFmt formatCode=\"General\" sourceLinked=\"0\"/><c:majorTickMark val=\"out\"/><c:minorTickMark val=\"none\"/>"
         "<c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"50010001\"/><c:crosses val=\"autoZero\"/>"
         "<c:crossBetween val=\"midCat\"/></c:valAx></c:plotArea><c:legend><c:legendPos val=\"b\"/><c:layout/>"
         "<c:overlay val=\"0\"/></c:legend><c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart></c:chartSpace>";
    return s;
}

// A sheet name for a formula: in quotes when it is not a plain word.
std::string SheetRef(const std::string& escapedName) {
    // A blank is enough to need quotes: Long term becomes 'Long term'. The name is already
    // escaped, so one with an ampersand holds "&amp;" and is quoted too. The cast keeps bytes
    // above 0x7F within the range isalnum accepts.
    for (char c : escapedName)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return "'" + escapedName + "'";
    return escapedName;
}

// The shortest period whose rows fit a worksheet, None when the samples fit.
ExportPeriod FittingPeriod(const TRecording& rec, qint64 from, qint64 to) {
    // Both ends are included, hence the + 1.
    if (to - from + 1 <= kXlsxMaxSamples) return ExportPeriod::None;
    // The first period that fits wins, so the order of kExportPeriods decides the result. Each try
    // builds the whole list of periods merely to count it.
    for (ExportPeriod p : kExportPeriods)
        if (qint64(PeriodRows(rec, from, to, p).size()) <= kXlsxMaxSamples) return p;
    return ExportPeriod::Hour;  // more hours than rows: refused below
}

// The sheet's rows for the options (their period, or the shortest that fits a sheet, said in
// `notes`); refused when not even hours fit.
Rows SheetRows(const QString& path, const TRecording& rec, CsvExportOptions& opt, QStringList* notes) {
    // `opt` is changed here: a period chosen for lack of room is stored in its Aggregate, and the
    // rows are then built from that.
    Rows rows;
    rows.rec = &rec;
    rows.from = opt.From;
    rows.samples = CheckedExportRows(rec, opt);
    // A period the caller asked for is kept, even if a shorter one would fit; an empty range needs
    // none.
    if (rows.samples > 0 && opt.Aggregate == ExportPeriod::None) {
        opt.Aggregate = FittingPeriod(rec, opt.From, opt.To);
        // The note is given only when the period was chosen here, not when the caller set it.
        if (opt.Aggregate != ExportPeriod::None && notes)
            *notes
                << Tr(TextId::WorkbookByPeriods).arg(rows.samples).arg(kXlsxMaxSamples).arg(ExportPeriodName(opt.Aggregate));
    }
    if (opt.Aggregate != ExportPeriod::None && rows.samples > 0) {
        rows.periods = PeriodRows(rec, opt.From, opt.To, opt.Aggregate);
        rows.count = qint64(rows.periods.size());
    } else {
        // `periods` stays empty on this path, which tells the other functions that a row is a
        // sample.
        rows.count = rows.samples;
    }
    // Checked on the final rows, so it catches a period chosen by the caller that is too short as
    // well as the fallback to hours.
    if (rows.count > kXlsxMaxSamples) Refuse(path, Tr(TextId::XlsxTooManyRowsRange).arg(kXlsxMaxSamples).arg(rows.count));
    return rows;
}

// The columns: a channel's values, or its minimum, mean and maximum per period; `charted` gets
// the columns drawn in the chart (the values, or the means).
std::vector<Column> SheetColumns(const TRecording& rec, const std::vector<int>& channels, const Rows& rows,
                                 std::vector<int>& charted) {
    // With periods, channel k takes columns 3k to 3k + 2, and the mean in the middle is charted:
    // two channels give charted columns 1 and 4.
    std::vector<Column> cols;
    for (int c : channels) {
        const TKanal* ch = rec.Channel(c);
        const std::string title = ExportColumnTitle(*ch).toStdString();
        if (rows.periods.empty()) {
            // Taken before the push, so the size is the index of the column about to be added.
            charted.push_back(int(cols.size()));
            cols.push_back({ch, Column::Sample, title});
        } else {
            cols.push_back({ch, Column::Minimum, title + " min"});
            // Between the two pushes on purpose: at this point the size is the index of the mean
            // column.
            charted.push_back(int(cols.size()));
            cols.push_back({ch, Column::Mean, title + " mean"});
            cols.push_back({ch, Column::Maximum, title + " max"});
        }
    }
    return cols;
}

// The comment cells of the rows; a cell takes 32767 characters, the rest of a longer one is left
// out and the user told. The texts are those of `comments`, which must outlive the cells.
CommentCells SheetComments(const TRowComments& comments, const Rows& rows, QStringList* notes) {
    CommentCells cells;
    for (std::size_t k = 0; k < comments.Size(); ++k) {
        // Leaving it out here also keeps the comment format from counting as used in FindStyles.
        if (comments.Text(k).empty()) continue;  // a cell of no text is not written
        int chars = 0;
        cells.rows.push_back(comments.Row(k));
        cells.texts.push_back(FirstChars(comments.Text(k), kMaxCellChars, chars));
        // `chars` is the length of the whole text, so it exceeds the limit exactly when something
        // was cut off; the note names the row's time and that full length.
        if (chars > kMaxCellChars && notes)
            *notes << Tr(TextId::WorkbookCommentShortened).arg(IsoDateTimeText(rows.Time(comments.Row(k)))).arg(chars);
    }
    return cells;
}

// The sheet's head: its size, the frozen first row, the columns' widths, the header row.
std::string SheetHead(const Rows& rows, const std::vector<Column>& cols, const Styles& styles, int language) {
    // Counted from 0 with the time as column 0: two value columns put the comments in column 3,
    // "D".
    const int commentCol = int(cols.size()) + 1;
    const std::string lastCol = XlsxColumnName(commentCol);
    std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><dimension ref=\"A1:" +
        lastCol + std::to_string(rows.count + 1) +
        "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
        "activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"1\" width=\"24.7109375\" customWidth=\"1\"/>";
    // Without value columns the range would run from 2 to 1, so the element is left out.
    if (!cols.empty())
        head += "<col min=\"2\" max=\"" + std::to_string(cols.size() + 1) + "\" width=\"14.7109375\" customWidth=\"1\"/>";
    // The col element counts columns from 1, XlsxColumnName from 0, hence the + 1. The sheetData
    // element opened here is closed by kSheetTail.
    head += "<col min=\"" + std::to_string(commentCol + 1) + "\" max=\"" + std::to_string(commentCol + 1) +
            "\" width=\"40.7109375\" customWidth=\"1\"/></cols><sheetData><row r=\"1\">";
    const std::string timeWord = Tr(TextId::WorkbookTime, language).toStdString();
    const std::string commentWord = Tr(TextId::WorkbookComment, language).toStdString();
    // The header's style index comes from FindStyles, so the styles must be found before the head
    // is made.
    head += XlsxStringCell("A1", styles.Of(kHeader), timeWord);
    for (std::size_t c = 0; c < cols.size(); ++c)
        head += XlsxStringCell(XlsxColumnName(int(c) + 1) + "1", styles.Of(kHeader), cols[c].title);
    head += XlsxStringCell(lastCol + "1", styles.Of(kHeader), commentWord) + "</row>";
    return head;
}

// Closes the sheetData that SheetHead opens; AddWorksheet puts it behind the rows of the last
// block.
constexpr std::string_view kSheetTail =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
    "footer=\"0.3\"/></worksheet>";

// The package's parts around the sheets: content types, relations, properties, the workbook and
// its styles; `chart` and `longTerm` say which sheets it holds besides the values.
void AddPackageParts(TZipWriter& zip, const TRecording& rec, const Styles& styles, bool chart, bool longTerm, int language) {
    // Announces parts that are written later, so `chart` and `longTerm` must match what
    // ExportXlsxFile then adds: a part listed but absent, or present but not listed, makes the
    // package inconsistent.
    const QString valuesName = Tr(TextId::WorkbookValuesSheet, language),
                  chartName = Tr(TextId::WorkbookChartSheet, language);
    const QString longTermName = Tr(TextId::WorkbookLongTermSheet, language);
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/><Override "
        "PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/><Override "
        "PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
        "PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    // These three parts are the ones AddChart writes under the same names.
    if (chart)
        types +=
            "<Override PartName=\"/xl/chartsheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml\"/><Override "
            "PartName=\"/xl/charts/chart1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>"
            "<Override PartName=\"/xl/drawings/drawing1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
    if (longTerm)
        types +=
            "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    types += "</Types>";
    zip.Add(QStringLiteral("[Content_Types].xml"), Bytes(types));
    zip.Add(
        QStringLiteral("_rels/.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
        "Target=\"docProps/core.xml\"/><Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
        "Target=\"docProps/app.xml\"/></Relationships>");
    const std::string valuesXml = XlsxEscaped(valuesName), chartXmlName = XlsxEscaped(chartName);
    // The vector's size must equal the number of titles that follow: one for the values and one
    // for each optional sheet.
    zip.Add(QStringLiteral("docProps/app.xml"),
            Bytes("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                  "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><Application>KAVsoft"
                  "</Application><TitlesOfParts><vt:vector size=\"" +
                  std::to_string(1 + int(chart) + int(longTerm)) + "\" baseType=\"lpstr\"><vt:lpstr>" + valuesXml +
                  "</vt:lpstr>" + (chart ? "<vt:lpstr>" + chartXmlName + "</vt:lpstr>" : std::string()) +
                  (longTerm ? "<vt:lpstr>" + XlsxEscaped(longTermName) + "</vt:lpstr>" : std::string()) +
                  "</vt:vector></TitlesOfParts></Properties>"));
    // Taken in UTC because the text ends in "Z"; created and modified get the same moment.
    const std::string now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
    const std::string docTitle = XlsxEscaped(DisplayFileName(QFileInfo(rec.DocumentFileName).fileName()));
    zip.Add(QStringLiteral("docProps/core.xml"),
            Bytes("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                  "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>" +
                  docTitle + "</dc:title><dcterms:created xsi:type=\"dcterms:W3CDTF\">" + now +
                  "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
                  "</dcterms:modified></cp:coreProperties>"));
    std::string workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><bookViews><workbookView/>"
        "</bookViews><sheets><sheet name=\"" +
        valuesXml + "\" sheetId=\"1\" r:id=\"rId1\"/>";
    // The order of the sheet elements is the order of the tabs. The ids are fixed per sheet, so
    // without a chart the numbers go from 1 to 3, and the relations below leave out rId2 as well.
    if (chart) workbook += "<sheet name=\"" + chartXmlName + "\" sheetId=\"2\" r:id=\"rId2\"/>";
    if (longTerm) workbook += "<sheet name=\"" + XlsxEscaped(longTermName) + "\" sheetId=\"3\" r:id=\"rId3\"/>";
    workbook += "</sheets></workbook>";
    zip.Add(QStringLiteral("xl/workbook.xml"), Bytes(workbook));
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>";
    if (chart)
        rels +=
            "<Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" "
            "Target=\"chartsheets/sheet1.xml\"/>";
    if (longTerm)
        rels +=
            "<Relationship Id=\"rId3\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet2.xml\"/>";
    // rId4 belongs to the styles whichever sheets are present, so it cannot clash with a sheet's
    // id.
    rels +=
        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"), Bytes(rels));
    zip.Add(QStringLiteral("xl/styles.xml"), Bytes(styles.Xml()));
}

// The values' worksheet: rows in blocks, each formatted and deflated on a core of the budget.
// False when cancelled.
bool AddWorksheet(TZipWriter& zip, const Rows& rows, const std::vector<Column>& cols, const CommentCells& cells,
                  const Styles& styles, const std::string& head, const CsvProgress& progress) {
    // Workers format and deflate blocks in any order, while the pieces join the zip in block
    // order; each worker touches only its own piece and otherwise reads shared data.
    const int commentCol = int(cols.size()) + 1;
    std::vector<std::string> colNames;
    // Made once for all rows, from the time's "A" to the comments' column, since the letters
    // repeat in every row.
    for (int c = 0; c <= commentCol; ++c) colNames.push_back(XlsxColumnName(c));
    // The text between a cell's reference and its number, ready per format: it ends the r
    // attribute, gives the style and opens the value.
    std::vector<std::string> valueStyle(kFormatKeys);
    for (int k = 0; k < kFormatKeys; ++k) valueStyle[std::size_t(k)] = "\" s=\"" + std::to_string(styles.Of(k)) + "\"><v>";

    std::uint64_t commentBytes = 0;
    for (std::string_view t : cells.texts) commentBytes += t.size();
    // An estimate of the XML's size from the rows, columns and comments, made before any row is
    // formatted.
    const std::uint64_t bound = std::uint64_t(rows.count) * (64 + 64 * std::uint64_t(cols.size() + 1)) + 6 * commentBytes +
                                head.size() + kSheetTail.size();
    // Classic zip headers hold sizes in 32 bits, and the choice falls before the real size is
    // known. 1048575 rows with 60 value columns count 3968 bytes each, some 4.16 billion in all,
    // which is above the mark of about 4.03 billion.
    zip.Begin(QStringLiteral("xl/worksheets/sheet1.xml"), bound >= 0xF0000000u);
    // At least one block even without rows, because the head and the tail travel with the first
    // and the last block.
    const std::size_t blocks = std::size_t(std::max<qint64>(1, (rows.count + kBlockRows - 1) / kBlockRows));
    std::vector<DeflatedPiece> pieces(blocks);
    // Space for a row's time and value cells; a numeric cell with its reference, style and up to
    // 23 characters of number comes to about 60 bytes.
    const std::size_t rowMax = 64 + (cols.size() + 1) * 96;
    std::size_t written = 0;
    const bool done = WriteBlocks(
        blocks,
        [&](std::size_t b, TextBlock& text) {
            // One buffer per worker thread, used again for each block that thread formats.
            thread_local TextBlock xml;
            char* p = xml.Start();
            // With a single block, the same block carries the head here and the tail below.
            if (b == 0) {
                p = xml.Room(p, head.size());
                p = std::copy(head.begin(), head.end(), p);
            }
            const qint64 r0 = qint64(b) * kBlockRows, r1 = std::min(rows.count, r0 + kBlockRows);
            // Blocks are formatted independently, so each looks up its own first comment and then
            // moves on from there.
            std::size_t k = cells.LowerBound(r0);
            char number[40];
            for (qint64 r = r0; r < r1; ++r) {
                // `k` always points at the next comment not yet written, so comparing it with the
                // current row is enough.
                const bool hasComment = k < cells.rows.size() && cells.rows[k] == r;
                p = xml.Room(p, rowMax + (hasComment ? 64 + 6 * cells.texts[k].size() : 0));
                char rowNumber[24];
                // Sheet rows count from 1 and the header is row 1, so data row 0 is written as row
                // 2. The text has no terminating zero, hence the separate length.
                const char* rowEnd = std::to_chars(rowNumber, rowNumber + sizeof rowNumber, r + 2).ptr;
                const std::size_t rowLen = std::size_t(rowEnd - rowNumber);
                p = std::copy_n("<row r=\"", 8, p);
                p = std::copy(static_cast<const char*>(rowNumber), rowEnd, p);
                p = std::copy_n("\">", 2, p);
                // Appends one numeric cell and moves `p` on; it relies on the room asked for at
                // the start of the row.
                auto cell = [&](int col, int key, double v) {
                    p = std::copy_n("<c r=\"", 6, p);
                    p = std::copy(colNames[std::size_t(col)].begin(), colNames[std::size_t(col)].end(), p);
                    p = std::copy_n(rowNumber, rowLen, p);
                    const std::string& s = valueStyle[std::size_t(key)];
                    p = std::copy(s.begin(), s.end(), p);
                    const char* e = NumberChars(v, number);
                    p = std::copy(static_cast<const char*>(number), e, p);
                    p = std::copy_n("</v></c>", 8, p);
                };
                // The log's date-times count days from 30 Dec 1899, as spreadsheets do.
                cell(0, kTime, rows.Time(r));
                // Empty cells are simply skipped, which is allowed since each cell names its own
                // column. The format is chosen from `v` itself, as in FindStyles, while the number
                // written is the rounded one.
                for (std::size_t c = 0; c < cols.size(); ++c) {
                    float v = 0;
                    if (CellValue(rows, cols[c], r, v)) cell(int(c) + 1, ValueFormatKey(cols[c], v), RoundAsLogged(v));
                }
                if (hasComment) {
                    const std::string s = XlsxStringCell(colNames[std::size_t(commentCol)] + std::string(rowNumber, rowLen),
                                                         styles.Of(kWrap), cells.texts[k]);
                    p = std::copy(s.begin(), s.end(), p);
                    // Only after the cell is written, so the next row is compared with the next
                    // comment.
                    ++k;
                }
                p = std::copy_n("</row>", 6, p);
            }
            if (b + 1 == blocks) {
                p = xml.Room(p, kSheetTail.size());
                p = std::copy(kSheetTail.begin(), kSheetTail.end(), p);
            }
            // Ends the block's text at `p`, which must happen before its data and size are read.
            xml.Finish(p);
            // Compression takes place on the worker, so the ordered step that follows has only
            // finished pieces to pass on.
            DeflatePiece(xml.Data(), xml.Size(), pieces[b]);
            // The text block handed to WriteBlocks stays empty; it only gives the block its turn
            // in the ordered step.
            char* q = text.Start();
            q = text.Room(q, 1);  // the piece itself goes to the zip in block order
            text.Finish(q);
        },
        [&](const char*, std::size_t) {
            // The callback is not told the block's number, so `written` counts along; this holds
            // because the blocks arrive here in order.
            zip.Piece(pieces[written]);
            std::string().swap(pieces[written].bytes);  // its memory goes, not only its length
            ++written;
        },
        [&](std::size_t done) { return !progress || progress(0.95 * double(done) / double(blocks)); });
    // The zip entry stays unended here, so the caller must give up the whole file.
    if (!done) return false;
    zip.End();
    return true;
}

// The chart sheet, its drawing and its chart of the charted columns.
void AddChart(TZipWriter& zip, const TRecording& rec, const Rows& rows, const std::vector<Column>& cols,
              const std::vector<int>& charted, int language) {
    // The parts form a chain through their relation files: chart sheet to drawing, drawing to
    // chart. The rId1 in each part is looked up in that part's own relation file, so the repeated
    // id does not clash.
    const std::string valuesXml = XlsxEscaped(Tr(TextId::WorkbookValuesSheet, language));
    zip.Add(
        QStringLiteral("xl/chartsheets/sheet1.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetPr/><sheetViews><sheetView "
        "workbookViewId=\"0\"/></sheetViews><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
        "header=\"0.3\" footer=\"0.3\"/><drawing r:id=\"rId1\"/></chartsheet>");
    zip.Add(
        QStringLiteral("xl/chartsheets/_rels/sheet1.xml.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
        "Target=\"../drawings/drawing1.xml\"/></Relationships>");
    zip.Add(
        QStringLiteral("xl/drawings/drawing1.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/>"
        "<xdr:ext cx=\"9308969\" cy=\"6078325\"/><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" "
        "name=\"Chart 1\"/><xdr:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></xdr:cNvGraphicFramePr>"
        "</xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic>"
        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId1\"/>"
        "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:absoluteAnchor></xdr:wsDr>");
    zip.Add(
        QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
        "Target=\"../charts/chart1.xml\"/></Relationships>");
    // The value axis names the channels' units.
    QStringList units;
    // Each unit is named once, in the order of the charted columns: channels in V, A and V give "
    // [V, A]". Channels without a unit add nothing.
    for (const int c : charted) {
        const QString u = cols[std::size_t(c)].channel->UnitText;
        if (!u.isEmpty() && !units.contains(u)) units << u;
    }
    QString valueAxis = Tr(TextId::WorkbookValueAxis, language);
    if (!units.isEmpty()) valueAxis += QStringLiteral(" [%1]").arg(units.join(QStringLiteral(", ")));
    // The recording's own title comes first; the file's name without its folder stands in when
    // there is none.
    const QString name = !rec.Title.isEmpty() ? rec.Title : QFileInfo(rec.DocumentFileName).fileName();
    // The whole part of a date-time is its day, so 45000.9 to 45001.1 counts as more than one day
    // although it spans only a few hours. Needs at least one row, which the caller's condition for
    // a chart ensures.
    const bool manyDays = std::floor(rows.Time(rows.count - 1)) > std::floor(rows.Time(0));
    zip.Add(QStringLiteral("xl/charts/chart1.xml"),
            Bytes(ChartXml(cols, charted, SheetRef(valuesXml), rows.count + 1,
                           XlsxEscaped(Tr(TextId::WorkbookChartTitle, language).arg(name)), XlsxEscaped(valueAxis), manyDays,
                           language)));
}

}  // namespace

// Looks only at the name's ending, in any case of letters, and not at the file.
bool IsXlsxName(const QString& path) { return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive); }

// Makes the same choice as SheetRows without building or writing anything. An empty range gives
// the period as set, and a range too long even for hours still gives Hour, which only the export
// itself refuses.
ExportPeriod XlsxPeriodFor(const TRecording& rec, const CsvExportOptions& opt) {
    const qint64 total = CheckedExportRows(rec, opt);
    if (opt.Aggregate != ExportPeriod::None || total == 0) return opt.Aggregate;
    return FittingPeriod(rec, opt.From, opt.To);
}

// Returns false when `progress` asks to stop; a range that cannot be written is reported by
// exception instead. Both `progress` and `notes` may be empty.
bool ExportXlsxFile(const QString& path, const TRecording& rec, const CsvExportOptions& options, const CsvProgress& progress,
                    QStringList* notes) {
    // A copy, because SheetRows may set its period.
    CsvExportOptions opt = options;
    // Read once, so that all sheets, titles and relations are made in the same language.
    const int language = CurrentLanguage();
    // Comes before the output file is opened, so a refusal for too many rows happens without
    // touching it.
    const Rows rows = SheetRows(path, rec, opt, notes);
    std::vector<int> charted;
    const std::vector<Column> cols = SheetColumns(rec, opt.Channels, rows, charted);
    // Must be declared before `cells` and live as long, since the cells hold views of its texts.
    // The function maps a sample to its row, using the last sample of the range rather than the
    // last row.
    const TRowComments comments(
        rec, [&rows](int sample) { return ExportRowOf(sample, rows.from, rows.from + rows.samples - 1, rows.periods); },
        rows.periods.empty() ? std::string_view("\n") : std::string_view(" | "));
    const CommentCells cells = SheetComments(comments, rows, notes);

    // Last chance to stop before the formats are searched and the output file is opened.
    if (progress && !progress(0)) return false;
    const Styles styles = FindStyles(rows, cols, cells);
    const std::string head = SheetHead(rows, cols, styles, language);

    TAtomicFile out(path);
    TZipWriter zip([&out](const char* data, std::size_t size) { out.Write(data, qint64(size)); });
    // AddChart reads the times of the first and the last row and the references need a value
    // column, so it takes at least one of each.
    const bool chart = !cols.empty() && rows.count > 0;
    // A recording over more than a day also gets its nights' figures, on a sheet of their own.
    const std::string longTerm = LongTermSheetXml(rec, opt.Channels);
    // Uses the same two conditions as the additions below, so the parts listed are those that
    // follow.
    AddPackageParts(zip, rec, styles, chart, !longTerm.empty(), language);
    // Returns without reaching Commit, so a cancelled export is never committed.
    if (!AddWorksheet(zip, rows, cols, cells, styles, head, progress)) return false;
    if (chart) AddChart(zip, rec, rows, cols, charted, language);
    if (!longTerm.empty()) zip.Add(QStringLiteral("xl/worksheets/sheet2.xml"), Bytes(longTerm));
    // The zip's closing records pass through `out` as well, so this must come before Commit.
    zip.Finish();
    out.Commit();
    // The answer is ignored: the file is already committed, so there is nothing left to cancel.
    if (progress) progress(1);
    return true;
}

}  // namespace kav
