#include "conversion/conversion_entry.h"

#include "browser/batch_host.h"

namespace conversion {

void OpenConversionChooser(BatchHost&) {}

}  // namespace conversion
