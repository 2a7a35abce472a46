/*
 * Runs the chooser as a local object above the host's window, blocking until it closes.
 */
#include "conversion/conversion_entry.h"

#include "browser/batch_host.h"
#include "conversion/conversion_chooser.h"

namespace conversion {

void OpenConversionChooser(BatchHost& host) {
    ConversionChooser chooser(host, host.hostWindow());
    chooser.exec();
}

}  // namespace conversion
