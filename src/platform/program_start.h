#pragma once

#include <QString>
#include <QStringList>
#include <utility>

#include "platform/replaceable.h"

namespace platform {

// Starts another program, detached, with the given arguments passed to it as
// they are: no shell sees them. program is a path to an executable file.
class ProgramStarter {
  public:
    virtual ~ProgramStarter() = default;
    // True when the program was started.
    virtual bool start(const QString& program, const QStringList& arguments) = 0;
};

Replaceable<ProgramStarter>& programStarterSlot();
inline ProgramStarter& programStarter() {
    return programStarterSlot().get();
}
struct ScopedProgramStarter : Scoped<ProgramStarter> {
    explicit ScopedProgramStarter(ProgramStarter& replacement)
        : Scoped(programStarterSlot(), replacement) {}
};

}  // namespace platform
