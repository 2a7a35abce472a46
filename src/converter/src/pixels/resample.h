// Lanczos-3 resampling of a RasterImage, the work behind ResamplePicture (resize.h).
#pragma once

#include "converter/raster_image.h"
#include "pixels/resample_kernels.h"

namespace varnel {

// Fills target (allocated here at width x height and source's depth) with source resampled by a
// Lanczos-3 filter on the stored values: horizontally into a few rows of scratch, then vertically,
// one output row at a time from the top, with 14-bit integer weights that sum exactly to one
// (a flat picture stays flat) and results rounded and clamped to 0..255. source is 8-bit grey
// (no palette), 24-bit or 32-bit; with premultiply, the 32-bit alpha weighs the colours while
// they are filtered, in 16-bit samples (colour x alpha), so that colours under a flat alpha come
// back exact. False for any other source, a refused size or when memory cannot be had.
bool ResampleImage(const RasterImage& source, RasterImage& target, int width, int height,
                   bool premultiply);

// The same with the inner loops of the level given (at most BestSimdLevel()); every level gives
// the same bytes.
bool ResampleImage(const RasterImage& source, RasterImage& target, int width, int height,
                   bool premultiply, SimdLevel level);

}  // namespace varnel
