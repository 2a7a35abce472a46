// The readers in the order DecodeImageFile tries them, for tools that drive one reader alone.
#pragma once

#include <memory>

#include "image_reader.h"

namespace varnel {

// index 0..ReaderCount()-1.
int ReaderCount();
std::unique_ptr<ImageReader> MakeReader(int index);
const char* ReaderName(int index);

}  // namespace varnel
