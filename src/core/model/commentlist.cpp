/*
 * Keeps comments as small entries that point into blocks of UTF-8 text, shared between copies of a
 * list until one is changed. A change first calls Detach for data of its own; Store then places
 * the text and PushEntry the entry that refers to it. BeginText and CommitText split this in two,
 * so that a decoder can write straight into the block. Shortened or replaced texts leave unused
 * bytes, counted as garbage, until CompactIfWasteful rebuilds the data.
 */
#include "core/model/commentlist.h"

#include "core/base/kavtypes.h"
#include "core/text/texts.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kav {
namespace {

KavError TooManyComments() { return KavError(Tr(TextId::TooManyComments).arg(std::numeric_limits<int>::max())); }

}  // namespace

QChar TCommentList::Item::Kind() const {
    if (Utf8.empty()) return QChar();
    const auto first = static_cast<unsigned char>(Utf8[0]);
    if (first < 0x80) return QChar(char16_t(first));
    // Four bytes hold the longest UTF-8 sequence, so a long text is not decoded whole. A character
    // beyond 16 bits yields its first surrogate.
    return QString::fromUtf8(Utf8.data(), qsizetype(std::min<std::size_t>(Utf8.size(), 4))).at(0);
}

TCommentList::Item TCommentList::operator[](int i) const {
    const Entry& e = At(*m_d, i);
    // An empty entry carries block 0, which need not exist, so the text blocks are not touched for
    // it.
    const char* p = e.length ? m_d->text[e.block].bytes.get() + e.offset : "";
    return {std::string_view(p, std::size_t(e.length)), e.sample};
}

// Call this before taking a reference to an entry or block: it may replace the data, and a
// reference taken earlier would point into the copy shared with other lists.
TCommentList::Data& TCommentList::Detach() {
    if (!m_d) {
        m_d = std::make_shared<Data>();
    } else if (m_d.use_count() > 1) {
        // Copied compactly: only the live texts, in entry order.
        auto d = std::make_shared<Data>();
        // Reads still go to the old data, as m_d changes only after the loop; an exception leaves
        // the list as it was.
        for (int i = 0; i < m_d->count; ++i) {
            const Item it = (*this)[i];
            PushEntry(*d, Store(*d, it.Utf8, it.SampleIndex));
        }
        m_d = std::move(d);
    }
    return *m_d;
}

// Does not advance the block's size: the caller does that once the bytes are written. Only the
// last block is ever filled, so space left in earlier ones stays unused.
char* TCommentList::Room(Data& d, std::size_t n) {
    if (d.text.empty() || d.text.back().capacity - d.text.back().size < n) {
        // The block index has to fit the 32 bits of Entry::block.
        if (d.text.size() >= std::numeric_limits<std::uint32_t>::max()) throw KavError(Tr(TextId::TooManyCommentTexts));
        // Small lists take small blocks; a text longer than a block gets one of its own.
        const std::size_t last = d.text.empty() ? 0 : d.text.back().capacity;
        // Blocks double from 256 bytes up to 4 MiB; a 5 MiB text gets a block of exactly its size,
        // and the next is back to 4 MiB.
        const std::size_t cap = std::max(n, std::min(kTextBlock, std::max<std::size_t>(256, last * 2)));
        d.text.push_back({std::make_unique_for_overwrite<char[]>(cap), 0, cap});
    }
    TextBlock& b = d.text.back();
    return b.bytes.get() + b.size;
}

// At finds entry i by shift and mask alone, so a new block may start only when the last one holds
// kEntriesPerBlock entries.
void TCommentList::PushEntry(Data& d, const Entry& e) {
    if (d.count == std::numeric_limits<int>::max()) throw TooManyComments();
    if (!d.entries.empty()) {
        std::vector<Entry>& last = d.entries.back();
        if (last.size() < last.capacity() && last.size() < std::size_t(kEntriesPerBlock)) {
            last.push_back(e);
            ++d.count;
            return;
        }
    }
    if (d.entries.empty() || d.entries.back().size() == std::size_t(kEntriesPerBlock)) {
        d.entries.emplace_back();
        // The first block grows as a vector does, the later ones are taken whole.
        if (d.entries.size() > 1) d.entries.back().reserve(kEntriesPerBlock);
    } else if (d.entries.size() == 1 && d.entries.back().size() == d.entries.back().capacity()) {
        // Grows 4, 8, 16 and so on up to 65536, never past a full block.
        const std::size_t grown = std::max<std::size_t>(4, d.entries.back().size() * 2);
        d.entries.back().reserve(std::min<std::size_t>(kEntriesPerBlock, grown));
    }
    d.entries.back().push_back(e);
    ++d.count;
}

TCommentList::Entry TCommentList::Store(Data& d, std::string_view utf8, int sample) {
    if (utf8.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) throw KavError(Tr(TextId::CommentTooLong));
    if (utf8.empty()) return {0, 0, 0, sample};
    char* p = Room(d, utf8.size());
    std::memcpy(p, utf8.data(), utf8.size());
    // Looked up after Room, which may have added a block. Its size is still the old one, which is
    // the offset of the new text.
    TextBlock& b = d.text.back();
    const Entry e{std::uint32_t(d.text.size() - 1), std::uint32_t(b.size), std::int32_t(utf8.size()), sample};
    b.size += utf8.size();
    d.bytes += std::int64_t(utf8.size());
    return e;
}

void TCommentList::Add(QStringView text, int sample) { AddUtf8(text.toUtf8().toStdString(), sample); }

void TCommentList::AddUtf8(std::string_view utf8, int sample) {
    Data& d = Detach();
    PushEntry(d, Store(d, utf8, sample));
}

void TCommentList::SetText(int i, QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view v(utf8.constData(), std::size_t(utf8.size()));
    Data& d = Detach();
    Entry& e = At(d, i);
    // Shrinking from 10 bytes to 6 overwrites the first 6 and counts 4 as garbage. Growing to 12
    // counts all 10 and stores the text anew at the end.
    if (v.size() <= std::size_t(e.length)) {
        // In place: no entry shares its bytes with another.
        if (!v.empty()) std::memcpy(d.text[e.block].bytes.get() + e.offset, v.data(), v.size());
        d.garbage += e.length - std::int64_t(v.size());
        e.length = std::int32_t(v.size());
    } else {
        d.garbage += e.length;
        e = Store(d, v, e.sample);
    }
    CompactIfWasteful();
}

void TCommentList::SetSample(int i, int sample) { At(Detach(), i).sample = sample; }

void TCommentList::Append(TCommentList&& other, int sampleOffset) {
    if (!other.m_d || other.m_d->count == 0) {
        other.clear();
        return;
    }
    // An empty list can take over the whole data, but only if no other list shares it and no
    // sample needs moving.
    if (!m_d && sampleOffset == 0 && other.m_d.use_count() == 1) {
        m_d = std::move(other.m_d);
        return;
    }
    Data& d = Detach();
    // Taken before the blocks move over: with 3 blocks here, the other list's block 1 becomes
    // block 4.
    const auto base = std::uint32_t(d.text.size());
    if (other.m_d.use_count() > 1) other.Detach();  // its blocks become ours: they must be its own
    Data& o = *other.m_d;
    for (TextBlock& b : o.text) d.text.push_back(std::move(b));
    d.bytes += o.bytes;
    d.garbage += o.garbage;
    if (std::int64_t(d.count) + o.count > std::numeric_limits<int>::max()) throw TooManyComments();
    // Entry blocks are copied one at a time and given back as they are done.
    for (std::vector<Entry>& block : o.entries) {
        for (std::size_t i = 0; i < block.size();) {
            if (d.entries.empty() || d.entries.back().size() == std::size_t(kEntriesPerBlock)) d.entries.emplace_back();
            std::vector<Entry>& last = d.entries.back();
            last.reserve(kEntriesPerBlock);
            // Fills the last block before opening another, as At requires: with 65000 entries in
            // it and 1000 coming, 536 go there and 464 into the next.
            const std::size_t take = std::min(block.size() - i, std::size_t(kEntriesPerBlock) - last.size());
            for (std::size_t j = i; j < i + take; ++j) {
                Entry e = block[j];
                e.block += base;
                e.sample = std::int32_t(std::int64_t(e.sample) + sampleOffset);
                last.push_back(e);
            }
            i += take;
            d.count += int(take);
        }
        // The swap frees the memory at once; clear() would keep the capacity.
        std::vector<Entry>().swap(block);
    }
    other.clear();
}

char* TCommentList::BeginText(std::size_t maxBytes) {
    Data& d = Detach();
    // At least one byte, so that the pointer is writable even for maxBytes 0.
    d.pending = Room(d, std::max<std::size_t>(maxBytes, 1));
    return d.pending;
}

// Relies on BeginText having made the data this list's own and its room the end of the last block;
// bytes must not exceed the maxBytes given there. Without this call the block's size is unchanged
// and the next text reuses the room.
void TCommentList::CommitText(std::size_t bytes, int sample) {
    Data& d = *m_d;
    d.pending = nullptr;
    if (bytes == 0) {
        PushEntry(d, {0, 0, 0, sample});
        return;
    }
    TextBlock& b = d.text.back();
    PushEntry(d, {std::uint32_t(d.text.size() - 1), std::uint32_t(b.size), std::int32_t(bytes), sample});
    b.size += bytes;
    d.bytes += std::int64_t(bytes);
}

std::int64_t TCommentList::TextBytes() const { return m_d ? m_d->bytes - m_d->garbage : 0; }

void TCommentList::CompactIfWasteful() {
    // Edits leave the replaced texts behind; once they are most of the buffer, it is rebuilt.
    Data& d = *m_d;
    // Needs 1 MiB of garbage that is also half of what is held: with 3 MiB held, 1 MiB stays and
    // 1.5 MiB triggers the rebuild.
    if (d.garbage < (1 << 20) || d.garbage * 2 < d.bytes) return;
    auto fresh = std::make_shared<Data>();
    // Deleted comments are carried over as empty entries, so every index stays valid.
    for (int i = 0; i < d.count; ++i) {
        const Item it = (*this)[i];
        PushEntry(*fresh, Store(*fresh, it.Utf8, it.SampleIndex));
    }
    m_d = std::move(fresh);
}

bool operator==(const TCommentList& a, const TCommentList& b) {
    if (a.size() != b.size()) return false;
    // Copies that still share their data are equal without a look at the texts. Otherwise only
    // texts and samples count, not how they lie in the blocks.
    if (a.m_d == b.m_d) return true;
    for (int i = 0; i < a.size(); ++i) {
        const TCommentList::Item x = a[i], y = b[i];
        if (x.SampleIndex != y.SampleIndex || x.Utf8 != y.Utf8) return false;
    }
    return true;
}

}  // namespace kav
