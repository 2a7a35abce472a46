// The wider set of readers in the order DecodeWideFile tries them, for tools that drive one
// reader alone.
#pragma once

#include <memory>

#include "image_reader.h"

namespace varnel {

// index 0..WideReaderCount()-1.
int WideReaderCount();
std::unique_ptr<ImageReader> MakeWideReader(int index);
const char* WideReaderName(int index);

}  // namespace varnel
