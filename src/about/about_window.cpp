#include "about/about_window.h"

#include <QMouseEvent>

#include "about/link_settings.h"
#include "about/web_link.h"
#include "platform/window_frame.h"
#include "ui_about_window.h"

namespace about {
namespace {

// The frame the form's client size assumes (borders and title bar).
constexpr QSize kTypicalFrame{6, 32};

bool IsLeftReleaseInside(QWidget* widget, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton &&
           widget->rect().contains(mouse->position().toPoint());
}

}  // namespace

AboutWindow::AboutWindow(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::AboutWindow>()),
      mainWindow_(mainWindow) {
    ui_->setupUi(this);
    setFixedSize(kOuterSize - kTypicalFrame);
    ui_->siteLabel->setText(siteAddress);
    ui_->emailLabel->setText(contactEmail);
    for (QWidget* link : {ui_->siteLabel, ui_->freeNoteLabel, ui_->emailLabel}) {
        link->installEventFilter(this);
    }
    connect(ui_->aboutCloseButton, &QPushButton::clicked, this, &QDialog::close);
    platform::KeepCentredOnScreen(*this, kOuterSize);
}

AboutWindow::~AboutWindow() = default;

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QWidget*>(watched);
    if (label == nullptr || !IsLeftReleaseInside(label, event)) {
        return QDialog::eventFilter(watched, event);
    }
    const QRect mainFrame = mainWindow_->frameGeometry();
    if (label == ui_->emailLabel) {
        OpenWebLink(ui_->emailLabel->text(), mailPrefix, mainFrame);
    } else {
        // The site address and the free-software note both open the site shown.
        OpenWebLink(ui_->siteLabel->text(), {}, mainFrame);
    }
    return true;
}

}  // namespace about
