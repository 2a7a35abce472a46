#include "about/about_entry.h"

#include "browser/batch_host.h"

namespace about {

void OpenAboutWindow(BatchHost&) {}
void OpenHelpPage(BatchHost&) {}
void OpenDownloadPage(BatchHost&) {}

}  // namespace about
