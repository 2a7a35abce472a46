#include "conversion/shared_steps.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "browser/batch_host.h"
#include "converter/batch_order.h"
#include "converter/picture_size.h"
#include "platform/dialogs.h"
#include "platform/file_ops.h"

namespace conversion {

namespace {

// Whether the two paths name one folder: the same text, or the same folder on
// disk reached another way (a symbolic link, a bind mount).
bool SameFolder(const QString& a, const QString& b) {
    if (a == b) return true;
    platform::FileIdentity first;
    platform::FileIdentity second;
    return platform::fileOps().identify(a, first) == platform::FileError::None &&
           platform::fileOps().identify(b, second) == platform::FileError::None && first == second;
}

// While a run lasts, no window accepts a close, and input reaches no widget: it is dropped. Esc
// pressed in the run's window, or that window's close box, asks for a stop instead, which the
// run takes up between its waits (stopAsked). While the run asks its question, input flows again
// (the question is modal, so it reaches the question alone).
class RunInputBlock : public QObject {
  public:
    explicit RunInputBlock(QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RunInputBlock() override { QCoreApplication::instance()->removeEventFilter(this); }
    RunInputBlock(const RunInputBlock&) = delete;
    RunInputBlock& operator=(const RunInputBlock&) = delete;

    // Whether a stop was asked for since the last call.
    bool stopAsked() { return std::exchange(stopAsked_, false); }
    void setAsking(bool asking) { asking_ = asking; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            const bool runWindow = IsRunWindow(watched);
            if (asking_ && !runWindow) return false;  // the question's own close box
            if (runWindow && event->spontaneous() && !asking_) stopAsked_ = true;
            event->ignore();
            return true;
        }
        if (asking_ || !event->spontaneous() || !IsInput(event->type())) return false;
        if (event->type() == QEvent::KeyPress && IsRunWindow(watched)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) stopAsked_ = true;
        }
        return true;
    }

  private:
    // Whether watched is the run's window, one of its widgets, or the window system's window
    // under it.
    bool IsRunWindow(QObject* watched) const {
        if (window_ == nullptr) return false;
        if (const auto* widget = qobject_cast<QWidget*>(watched)) {
            return widget->window() == window_;
        }
        return watched == window_->windowHandle();
    }

    static bool IsInput(QEvent::Type type) {
        switch (type) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::TabletMove:
                return true;
            default:
                return false;
        }
    }

    QWidget* window_;
    bool stopAsked_ = false;
    bool asking_ = false;
};

}  // namespace

std::optional<OutputFolder> ReadOutputFolder(QWidget* window, const QString& folderText,
                                             const QString& currentFolder,
                                             const QString& question) {
    if (folderText.isEmpty()) {
        platform::ShowMessage(window, QStringLiteral("文件夹目录不能为空！"));
        return std::nullopt;
    }
    QString folder = folderText;
    if (!folder.endsWith(u'/')) folder += u'/';
    const QString browsed = currentFolder.endsWith(u'/') ? currentFolder : currentFolder + u'/';
    const bool isBrowsed = SameFolder(folder, browsed);
    if (isBrowsed) {
        const platform::MessageAnswer answer =
            platform::ShowMessage(window, question, QStringLiteral("提示信息"),
                                  platform::MessageButtons::YesNo, platform::MessageIcon::None);
        if (answer != platform::MessageAnswer::Yes) return std::nullopt;
    }
    return OutputFolder{folder, isBrowsed};
}

std::optional<TargetList> CheckTargets(QWidget* window, const BatchHost& host) {
    TargetList targets = host.collectTargets();
    if (targets.names.isEmpty()) {
        platform::ShowMessage(window, QStringLiteral("没有要转换的文件！"));
        return std::nullopt;
    }
    return targets;
}

void StartProgress(QProgressBar* bar, QLabel* label, int n) {
    bar->setRange(0, n);
    bar->setValue(0);
    bar->show();
    label->hide();
    bar->repaint();
}

QList<FileFailure> RunFilesInOrder(const QStringList& names,
                                   const QList<QPair<QString, QString>>& paths, QProgressBar* bar,
                                   const std::function<FileResult(int)>& step) {
    std::vector<std::pair<std::string, std::string>> jobs;
    for (const auto& [source, target] : paths) {
        jobs.emplace_back(source.toStdString(), target.toStdString());
    }
    // Each result is written by the worker that ran the step and read here once the batch
    // reports that file finished.
    std::vector<FileResult> results(jobs.size());
    QList<FileFailure> failures;
    QWidget* window = bar->window();
    RunInputBlock block(window);
    std::atomic<bool> stop{false};
    varnel::BatchSettings settings;
    settings.workers = varnel::DefaultWorkerCount();
    settings.startThread = varnel::StartThread;
    // Windows repaint while the files are converted; what the user does is dropped, except a
    // stop asked for and confirmed.
    settings.idle = [&] {
        QCoreApplication::processEvents();
        if (!block.stopAsked() || stop) return;
        block.setAsking(true);
        const platform::MessageAnswer answer = platform::ShowMessage(
            window, QStringLiteral("是否停止转换？"), platform::kDefaultCaption,
            platform::MessageButtons::YesNo, platform::MessageIcon::None);
        block.setAsking(false);
        if (answer == platform::MessageAnswer::Yes) stop = true;
    };
    settings.stop = &stop;
    settings.notStarted = [&](std::size_t i) {
        results[i] = FileResult::Failure(QStringLiteral("未转换"));
        return 0;
    };
    // The decoded picture and the copy a step makes of it (a converted or resized picture).
    settings.estimate = [&](std::size_t i) {
        return varnel::PictureWorkingBytes(jobs[i].first, 2);
    };
    settings.failed = [&](std::size_t i, const varnel::JobError& error) {
        results[i] = FileResult::Failure(error.outOfMemory ? QStringLiteral("内存不足")
                                                           : QStringLiteral("转换失败"));
        return 0;
    };
    // A file that failed for want of what the batch shares (room on the output's disk or in the
    // temporary folder, memory) while others were converted beside it is converted once more
    // alone, so that it fails only where converting one file after another would.
    settings.succeeded = [](int converted) { return converted == 1; };
    varnel::RunBatchInOrder(
        varnel::BatchJobOrder(jobs), settings,
        [&](std::size_t i) {
            results[i] = step(static_cast<int>(i));
            return results[i].ok ? 1 : 0;
        },
        [&](std::size_t i, int) {
            if (!results[i].ok) failures.append({names[static_cast<int>(i)], results[i].reason});
            SetProgress(bar, static_cast<int>(i) + 1);
        });
    return failures;
}

void SetProgress(QProgressBar* bar, int position) {
    bar->setValue(position);
    bar->repaint();
}

void FinishProgress(QProgressBar* bar, QLabel* label) {
    bar->hide();
    label->show();
}

QString StatusText(bool unchosen, const QString& what) {
    return QStringLiteral("转换 %1 %2 (覆盖同名文件)")
        .arg(unchosen ? QStringLiteral("未选文件") : QStringLiteral("已选文件"), what);
}

void WriteEditText(QLineEdit* box, const QString& text) {
    if (box->text() == text) {
        emit box->textChanged(text);
    } else {
        box->setText(text);
    }
}

}  // namespace conversion
