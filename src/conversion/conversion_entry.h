#pragma once

class BatchHost;

namespace conversion {

// Opens the conversion chooser modally; returns when it has closed.
void OpenConversionChooser(BatchHost& host);

}  // namespace conversion
