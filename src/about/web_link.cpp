/*
 * Passes a link to the browser as a program argument, then copies the bare address and shows the
 * notice, whatever came of the start.
 */
#include "about/web_link.h"

#include "about/browser_command.h"
#include "about/link_notice_window.h"
#include "platform/clipboard.h"
#include "platform/program_start.h"

namespace about {

void OpenWebLink(const QString& address, const QString& prefix, const QRect& mainWindowFrame) {
    const QString browser = FindSystemBrowser();
    platform::programStarter().start(browser, {BrowserArgument(browser, prefix, address)});
    platform::clipboard().setText(address);
    ShowLinkNotice(prefix, mainWindowFrame);
}

}  // namespace about
