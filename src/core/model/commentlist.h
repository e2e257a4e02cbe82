#pragma once
// The comments of a recording held compactly: one entry of 16 bytes per comment (which text
// block, where in it, how long, which sample) and the texts as UTF-8 behind each other in
// blocks. A log with a comment on every line then costs little more than its texts, and a
// text becomes a QString only where one is shown or compared.
//
// Entries and texts grow by whole blocks, never by copying what is there: the loader's ranges
// hand their lists over at the join without a second copy of the texts, and no moment of a
// load holds the comments twice.
//
// Entries keep their creation order; a deleted comment keeps its place with an empty text.
// Copies share the data until one of them is changed, so an undo step that keeps the list
// before and after a change holds one copy, not two.

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kav {

class TCommentList {
public:
    // One comment: its text = kind letter ('C' text comment, 'A' audio mark) + lines, empty
    // when deleted. The view stays valid until this list is changed.
    struct Item {
        std::string_view Utf8;
        int SampleIndex = 0;

        bool IsEmpty() const { return Utf8.empty(); }
        // The first character (the kind letter); a null character for an empty text.
        QChar Kind() const;
        QString Text() const { return QString::fromUtf8(Utf8.data(), qsizetype(Utf8.size())); }
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Item;

        const_iterator() = default;
        const_iterator(const TCommentList* list, int i) : m_list(list), m_i(i) {}
        Item operator*() const { return (*m_list)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator t = *this;
            ++m_i;
            return t;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }

    private:
        const TCommentList* m_list = nullptr;
        int m_i = 0;
    };

    TCommentList() = default;
    // (text, sample) pairs, in order.
    TCommentList(std::initializer_list<std::pair<QString, int>> items) {
        for (const auto& [text, sample] : items) Add(text, sample);
    }

    int size() const { return m_d ? m_d->count : 0; }
    bool empty() const { return size() == 0; }
    Item operator[](int i) const;
    int Sample(int i) const { return At(*m_d, i).sample; }
    QString Text(int i) const { return (*this)[i].Text(); }
    Item back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Appends an entry. The text is kept as UTF-8: what it would be written as.
    void Add(QStringView text, int sample);
    // The same for a text that is UTF-8 already.
    void AddUtf8(std::string_view utf8, int sample);
    // A new text for entry i (an empty text deletes it); its sample stays.
    void SetText(int i, QStringView text);
    void SetSample(int i, int sample);
    // Moves every entry of other behind the entries of this list, their samples moved by
    // sampleOffset; other is empty afterwards. The texts change hands without being copied.
    void Append(TCommentList&& other, int sampleOffset);

    // For decoders that write a text in place: room for at most maxBytes bytes, then
    // CommitText with the number written appends the entry. Nothing else may change the list
    // in between.
    char* BeginText(std::size_t maxBytes);
    void CommitText(std::size_t bytes, int sample);

    void clear() { m_d.reset(); }
    // Bytes the texts take (replaced texts not counted).
    std::int64_t TextBytes() const;

    friend bool operator==(const TCommentList& a, const TCommentList& b);
    friend bool operator!=(const TCommentList& a, const TCommentList& b) { return !(a == b); }

private:
    struct Entry {
        std::uint32_t block;   // text block
        std::uint32_t offset;  // in the block
        std::int32_t length;   // bytes
        std::int32_t sample;
    };
    static constexpr int kEntryShift = 16;  // 65536 entries (1 MiB) per entry block
    static constexpr int kEntriesPerBlock = 1 << kEntryShift;
    static constexpr std::size_t kTextBlock = 4 << 20;
    struct TextBlock {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    struct Data {
        std::vector<std::vector<Entry>> entries;  // every block but the last holds kEntriesPerBlock
        std::vector<TextBlock> text;
        int count = 0;
        std::int64_t bytes = 0;    // held in text blocks
        std::int64_t garbage = 0;  // bytes of texts that were replaced
        char* pending = nullptr;   // BeginText's room
    };

    static const Entry& At(const Data& d, int i) {
        return d.entries[std::size_t(i) >> kEntryShift][std::size_t(i) & (kEntriesPerBlock - 1)];
    }
    static Entry& At(Data& d, int i) {
        return d.entries[std::size_t(i) >> kEntryShift][std::size_t(i) & (kEntriesPerBlock - 1)];
    }
    Data& Detach();
    // Room for n bytes at the end of the last text block (a new block when it has none).
    static char* Room(Data& d, std::size_t n);
    static void PushEntry(Data& d, const Entry& e);
    // Stores utf8 (not inside d) and returns its entry with the given sample.
    static Entry Store(Data& d, std::string_view utf8, int sample);
    void CompactIfWasteful();

    std::shared_ptr<Data> m_d;  // null: empty
};

}  // namespace kav
