// The damage LastSourceDamage (decode.h) reports, set by each decode on its own thread.
#pragma once

#include <string>

namespace varnel {

void RecordSourceDamage(const std::string& damage);
// What LastDecodeFailure (decode.h) reports.
void RecordDecodeFailure(const std::string& failure);

}  // namespace varnel
