#pragma once

#include <QRect>
#include <QString>

namespace about {

// Opens a link: starts the user's browser (no shell) with prefix + address as
// its one argument, puts address (without prefix) on the clipboard, and shows
// the link notice centred over mainWindowFrame unless one is showing. prefix
// is empty for web pages and "mailto:" for an e-mail address. A browser that
// does not start or a clipboard that does not take the text is not reported:
// the notice shows all the same.
void OpenWebLink(const QString& address, const QString& prefix, const QRect& mainWindowFrame);

}  // namespace about
