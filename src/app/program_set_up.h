#pragma once

#include "platform/qt_translations.h"

// What the program sets up once its application object exists and before its
// first window: its names, icon and font, and Qt's own texts (standard buttons,
// the folder browser) in Chinese whatever the user's locale. The translations
// last as long as this object.
class ProgramSetUp {
  public:
    ProgramSetUp();

    // False when Qt's Chinese catalogue is missing; Qt's texts are then English.
    bool qtTextsInChinese() const { return qtTexts_.loaded(); }

  private:
    platform::QtTranslations qtTexts_;
};
