/*
 * Loads Qt's catalogue and ties its installation to the object's lifetime.
 */
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace platform {

QtTranslations::QtTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The translator is installed only after a successful load, and the destructor removes it only
    // if both steps succeeded.
    loaded_ = translator_.load(QStringLiteral("qtbase_zh_CN"), folder) &&
              QCoreApplication::installTranslator(&translator_);
}

QtTranslations::~QtTranslations() {
    if (loaded_) QCoreApplication::removeTranslator(&translator_);
}

}  // namespace platform
