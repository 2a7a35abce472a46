#pragma once

// The shape of the thumbnail grid, each number written once.
namespace browser {

// Files on one page of the grid, one canvas each.
inline constexpr int kPageSize = 20;
// Worker threads that render one page, however many files it has.
inline constexpr int kPageWorkers = 10;
// Side of a thumbnail canvas and of the grid's images, in pixels.
inline constexpr int kThumbnailSide = 115;

}  // namespace browser
