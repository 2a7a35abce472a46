#pragma once

#include <QString>
#include <functional>

// Finding the user's web browser and what it is given to open.
namespace about {

// The program of a browser command text, when it names an existing file;
// empty otherwise. A text holding a double quote stands for the characters
// after the first run of double quotes up to the next double quote (empty when
// no further quote follows); a text without quotes is taken whole, arguments
// and all.
QString BrowserFromCommand(const QString& commandText);

// Finds an executable's name on PATH; empty when it is not there.
using PathLookup = std::function<QString(const QString& name)>;

// The browser to start, trying in order: the first entry of browserVariable
// (the BROWSER environment variable; a bare program name is looked up on
// PATH), then x-www-browser, sensible-browser and xdg-open found on PATH. The
// first that names an existing file wins; with none, the bare name "xdg-open"
// is returned and left to the program starter's own search.
QString FindBrowser(const QString& browserVariable, const PathLookup& findOnPath);

// FindBrowser with this process's BROWSER and PATH.
QString FindSystemBrowser();

// The one argument the browser gets: prefix + address, except that xdg-open,
// which would take a bare host name for a file, gets "http://" in front of an
// address without scheme and prefix.
QString BrowserArgument(const QString& browser, const QString& prefix, const QString& address);

}  // namespace about
