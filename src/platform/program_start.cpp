/*
 * Supplies the default program starter, which hands the program and its argument list to Qt, and
 * the slot through which a replacement can be installed.
 */
#include "platform/program_start.h"

#include <QProcess>

namespace platform {
namespace {

class DetachedStarter final : public ProgramStarter {
  public:
    bool start(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
};

}  // namespace

Replaceable<ProgramStarter>& programStarterSlot() {
    static DetachedStarter real;
    static Replaceable<ProgramStarter> slot(real);
    return slot;
}

}  // namespace platform
