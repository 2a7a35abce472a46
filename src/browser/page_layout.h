#pragma once

// The shape of the thumbnail grid, each number written once.
namespace browser {

// Files on one page of the grid, one canvas each.
inline constexpr int kPageSize = 20;
// The grid shows a page as this many columns and rows, each item in a fixed cell.
inline constexpr int kPageColumns = 5;
inline constexpr int kPageRows = 4;
static_assert(kPageColumns * kPageRows == kPageSize, "a page fills the grid");
// Worker threads that render one page, however many files it has.
inline constexpr int kPageWorkers = 10;
// Side of a thumbnail canvas and of the grid's images, in pixels.
inline constexpr int kThumbnailSide = 115;

}  // namespace browser
