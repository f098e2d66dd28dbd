// Per-Bias contribution stamps: what one blob adds to the field, laid out so
// that summing a blob is a handful of plain array additions instead of a table
// read, a comparison and an addition per kernel cell.
//
// A blob of a given Bias adds to the cells where the kernel exceeds the Bias.
// On each kernel row those cells lie between a first and a last column; the
// stamp keeps that stretch (with a zero wherever the kernel does not exceed
// the Bias, so nothing relies on the stretch being free of gaps). The kernel
// is the same above and below its centre row, so only rows 0..radius are kept.
//
// A tile much smaller than the blob makes the blob land on each cell from
// many offsets. For such tiles the stamp is also folded onto the tile itself
// (one N x N block per Bias), and a blob then costs N x N additions.
//
// Everything here is data filled by BuildTables; RenderFrame uses it only when
// it was built for the radius, style and tile size the frame is drawn with.
#pragma once

#include <array>
#include <cstdint>

namespace mv {

constexpr int kStampBiasCount = 16; // Bias 0..15
constexpr int kStampRowCount = 145; // kernel rows 0..kMaxRadius
constexpr int kMaxFoldedTile = 64; // tiles up to this edge get folded stamps

// Cells (dx, dy) with dy >= 0 and dx^2 + dy^2 <= radius^2: a bound on the
// kernel cells of one half that can exceed any Bias (the kernel is 0 from
// the rim outwards).
constexpr int HalfDiscCells(int radius)
{
    int cells = 0;
    for (int dy = 0; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius) ++cells;
    return cells;
}

constexpr int kStampPoolSize = kStampBiasCount * HalfDiscCells(kStampRowCount - 1);

struct StampRow {
    int32_t Offset = 0; // where the row's first column lies in the pool
    int16_t First = 0; // column offset dx of the first cell, -radius..radius
    int16_t Length = 0; // 0: the blob adds nothing on this row
};

struct BlobStamps {
    std::array<uint16_t, kStampPoolSize> Pool {}; // contributions, at most 9 x radius
    std::array<std::array<StampRow, kStampRowCount>, kStampBiasCount> Rows {};
    // Bias b's folded block starts at b * FoldedSize * FoldedSize, rows of
    // FoldedSize values; entry (y, x) is what a blob centred on (0, 0) adds to
    // the tile cell (y, x), cut at 65535 like the sums themselves.
    std::array<uint16_t, kStampBiasCount * kMaxFoldedTile * kMaxFoldedTile> Folded {};

    std::array<int32_t, kStampBiasCount> Cells {}; // cells one blob of each Bias adds to

    bool Valid = false; // false: the plain per-cell loop draws the frame
    bool ForFlat = false; // Flat adds k - Bias, Soft and Goo the square term
    int32_t Radius = -1; // kernel radius the stamps were cut from
    int32_t Divisor = -1; // BlobRadius the square term was divided by
    int32_t FoldedSize = 0; // tile edge of Folded, 0 when not folded
};

} // namespace mv
