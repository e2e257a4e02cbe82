#pragma once
// Basic types shared by the whole program.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace kav {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// 24-bit RGB as 0xRRGGBB.
using TColorRGB = std::uint32_t;

constexpr TColorRGB RGB(int r, int g, int b) {
    return (TColorRGB(r & 0xff) << 16) | (TColorRGB(g & 0xff) << 8) | TColorRGB(b & 0xff);
}
constexpr int RedOf(TColorRGB c) { return int((c >> 16) & 0xff); }
constexpr int GreenOf(TColorRGB c) { return int((c >> 8) & 0xff); }
constexpr int BlueOf(TColorRGB c) { return int(c & 0xff); }

// A screen rectangle given by its four edges (left, top, right, bottom).
struct TRect {
    int Left = -1;
    int Top = -1;
    int Right = -1;
    int Bottom = -1;

    static constexpr TRect None() { return TRect{-1, -1, -1, -1}; }
    // Edges included, as the mouse hit tests want.
    constexpr bool Contains(int x, int y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
    constexpr bool IsNone() const { return Left == -1 && Top == -1 && Right == -1 && Bottom == -1; }
    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// Failures are exceptions carrying the message the user sees.
class KavError : public std::exception {
public:
    explicit KavError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // The context convention: the message, CR LF, then the context (a line, a channel name...).
    KavError withContext(const QString& context) const { return KavError(m_message + QStringLiteral("\r\n") + context); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Allocator that leaves new elements uninitialised on resize(n); used for the big sample arrays
// that are filled right after they are sized (saves touching every page twice).
template <typename T, typename A = std::allocator<T>>
class DefaultInitAllocator : public A {
    using Traits = std::allocator_traits<A>;

public:
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U, typename Traits::template rebind_alloc<U>>;
    };
    using A::A;
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* ptr) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(ptr)) U;
    }
    template <typename U, typename... Args>
    void construct(U* ptr, Args&&... args) {
        Traits::construct(static_cast<A&>(*this), ptr, std::forward<Args>(args)...);
    }
};

using FloatVec = std::vector<float, DefaultInitAllocator<float>>;
using ByteVec = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;
using DoubleVec = std::vector<double, DefaultInitAllocator<double>>;

}  // namespace kav
