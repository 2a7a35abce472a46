#pragma once

#include <QTranslator>

namespace platform {

// Qt's own texts (standard buttons, the folder browser, the edit boxes' menus)
// in Chinese, whatever the user's locale, for as long as this object lives:
// Qt's Chinese catalogue qtbase_zh_CN from Qt's translations folder. Needs the
// application object. Without the catalogue, Qt's texts stay in English.
class QtTranslations {
  public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // True when the catalogue was found and installed.
    bool loaded() const { return loaded_; }

  private:
    QTranslator translator_;
    bool loaded_ = false;
};

}  // namespace platform
