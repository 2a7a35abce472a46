#include "about/about_entry.h"

#include <QWidget>

#include "about/about_window.h"
#include "about/link_settings.h"
#include "about/web_link.h"
#include "browser/batch_host.h"

namespace about {

void OpenAboutWindow(BatchHost& host) {
    AboutWindow window(host.hostWindow());
    // Modal to the main window only, so that a link notice opened from it
    // (a window of its own) still takes clicks.
    window.setWindowModality(Qt::WindowModal);
    window.exec();
}

void OpenHelpPage(BatchHost& host) {
    OpenWebLink(helpPageAddress, {}, host.hostWindow()->frameGeometry());
}

void OpenDownloadPage(BatchHost& host) {
    OpenWebLink(downloadPageAddress, {}, host.hostWindow()->frameGeometry());
}

}  // namespace about
