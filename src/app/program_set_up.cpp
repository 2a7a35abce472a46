/*
 * Sets the application-wide names, icon and font in one constructor, so windows created later pick
 * them up.
 */
#include "app/program_set_up.h"

#include <QApplication>
#include <QFont>

#include "about/app_icon.h"

ProgramSetUp::ProgramSetUp() {
    QApplication::setApplicationName(QStringLiteral("varnel"));
    QApplication::setDesktopFileName(QStringLiteral("example.varnel.Varnel"));
    QApplication::setWindowIcon(about::ApplicationIcon());
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // A pixel size does not follow the screen's logical DPI.
    font.setPixelSize(12);
    QApplication::setFont(font);
}
