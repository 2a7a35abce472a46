// varnel-convert --json: one JSON object a line for each file instead of its line of words, for
// programs to read. The fields (the manual gives the schema):
//   {"source": "in/a.jpg", "output": "out/a.png", "status": "converted", "reason": "",
//    "text": "converted", "retryable": false, "bytesIn": 48054, "bytesOut": 9120, "ms": 12}
// status: converted, damaged (converted from a damaged source), skipped, failed, not-started.
// Names are written as they are when they are UTF-8; a byte that is not is written as the escape
// \udcXX (XX its value), the way that keeps every name's bytes.
#pragma once

#include <cstdint>
#include <string>

namespace varnel {

struct JsonResult {
    std::string source;
    std::string output;
    std::string status;
    std::string reason;  // a code of ReasonCodes(), empty unless failed (or damaged: "damaged")
    std::string text;
    bool retryable = false;
    std::int64_t bytesIn = -1;  // -1: unknown (left out)
    std::int64_t bytesOut = -1;
    std::int64_t ms = -1;
};

// The object and a line end.
std::string JsonLine(const JsonResult& result);

// text as a JSON string, quotes included.
std::string JsonString(const std::string& text);

}  // namespace varnel
