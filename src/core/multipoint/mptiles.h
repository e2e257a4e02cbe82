#pragma once
// Geometry of the multi-point window: square tiles in rows, and the grid of the "Copy all" picture.

#include <cmath>

namespace kav {

constexpr int kMPTileSize = 350;

// Tiles per row in a paint box `width` pixels wide (at least one).
constexpr int MPChartsPerRow(int width) { return width / kMPTileSize > 0 ? width / kMPTileSize : 1; }

// Rows needed for `count` tiles.
constexpr int MPRows(int count, int width) {
    const int n = MPChartsPerRow(width);
    return count > 0 ? (count + n - 1) / n : 0;
}

// The scroll range's maximum: the height of all rows.
constexpr int MPScrollMax(int count, int width) { return kMPTileSize * MPRows(count, width); }

// The index of the tile under (x, y) of the paint box scrolled by `scroll`, -1 for none.
constexpr int MPTileAt(int x, int y, int scroll, int width, int count) {
    const int n = MPChartsPerRow(width);
    if (x < 0 || y + scroll < 0) return -1;
    const int column = x / kMPTileSize;
    const int row = (y + scroll) / kMPTileSize;
    if (column >= n) return -1;
    const long long index = static_cast<long long>(row) * n + column;
    return index < count ? static_cast<int>(index) : -1;
}

// The grid of the "Copy all" picture of `count` charts: round(√count) columns.
struct MPCopyGrid {
    int columns = 0;
    int rows = 0;
};
inline MPCopyGrid MPCopyAllGrid(int count) {
    if (count <= 0) return {};
    const int columns = static_cast<int>(std::nearbyint(std::sqrt(static_cast<double>(count))));
    return {columns, (count + columns - 1) / columns};
}

}  // namespace kav
