#pragma once
// A JSON document written while it is produced, byte for byte as QJsonDocument::toJson(Indented)
// writes the same values: four blanks per level, "key": value, an empty array as "[\n<indent>]",
// numbers as QByteArray::number(d, 'g', QLocale::FloatingPointShortest) writes them and strings
// escaped the same way. A whole recording's samples never sit in memory as a second copy: the
// text goes to the sink in pieces of about 64 KiB, each ending after a complete value.
//
// QJsonObject sorts its keys, so callers give each object's keys in ascending (byte) order; a
// key out of order throws std::logic_error, so a new field cannot silently change the order.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kav::cli {

class JsonStreamWriter {
public:
    using Sink = std::function<void(const char* data, std::size_t size)>;
    explicit JsonStreamWriter(Sink sink);

    void BeginObject();
    void EndObject();  // the outermost one also ends the document (a line feed) and flushes
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);  // ASCII

    void String(QStringView text);
    void Utf8(std::string_view text);    // valid UTF-8, such as a comment's text
    void Latin1(std::string_view text);  // a string of Latin-1 (usually ASCII) characters
    void Double(double v);               // null for NaN and infinities
    // A float by the fewest digits that read back the same float, as that text read as a double.
    void Float(float v);
    void Integer(long long v);
    void Bool(bool v);
    void Null();

    // An array of `count` values made in blocks on the cores of the thread budget and written in
    // order: items(first, last, w) writes the values first..last-1 with w, a writer of its own
    // placed inside the array. The bytes are those of writing the values one after another here.
    using ArrayItems = std::function<void(std::size_t first, std::size_t last, JsonStreamWriter& w)>;
    void ParallelArray(std::size_t count, const ArrayItems& items, std::size_t perBlock = kArrayBlock);
    static constexpr std::size_t kArrayBlock = 16384;

    // A key and its value in one.
    void StringField(std::string_view key, QStringView text) {
        Key(key);
        String(text);
    }
    void DoubleField(std::string_view key, double v) {
        Key(key);
        Double(v);
    }
    void IntegerField(std::string_view key, long long v) {
        Key(key);
        Integer(v);
    }
    void BoolField(std::string_view key, bool v) {
        Key(key);
        Bool(v);
    }

    // Hands what is buffered to the sink.
    void Flush();

private:
    // A writer for a piece of an array `depth` levels down, whose first value follows others
    // when `afterOthers`.
    JsonStreamWriter(Sink sink, std::size_t depth, bool afterOthers);

    struct Level {
        bool object = false;
        bool empty = true;
        std::string lastKey;
    };
    void BeforeValue();
    void AfterValue();
    void Indent(std::size_t depth);
    void Open(char bracket, bool object);
    void Close(char bracket, bool object);

    Sink m_sink;
    std::string m_buf;
    std::vector<Level> m_stack;
    bool m_afterKey = false;
};

// QByteArray::number(v, 'g', QLocale::FloatingPointShortest) for a finite v, written at out
// (at most 32 bytes); returns the end.
char* FormatShortestDouble(double v, char* out);
// What Float writes for a finite v, at out (at most 32 bytes); returns the end.
char* FormatFloatValue(float v, char* out);

}  // namespace kav::cli
