// The program's own per-file steps on a batch of files, one after another on one thread, for
// bench/compare to set beside the codec floor:
//   varnel-bench-steps resize50 OUTPUT_FOLDER SOURCE...  the size window's step at 50 % x 50 %,
//                                                        run as the window runs its batch (one
//                                                        worker here)
//   varnel-bench-steps page SOURCE...                    a page's thumbnails: the bytes each
//                                                        thumbnail shows (a scratch JPEG for PNG
//                                                        and TIFF files), rendered at 115 x 115
// Exits with 1 when any file failed.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "browser/thumb_canvas.h"
#include "browser/thumbnail_source.h"
#include "conversion/size_step.h"
#include "converter/batch_order.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool resize = !args.isEmpty() && args.first() == QLatin1String("resize50");
    const bool page = !args.isEmpty() && args.first() == QLatin1String("page");
    if ((!resize && !page) || args.size() < (resize ? 3 : 2)) {
        std::fputs(
            "usage: varnel-bench-steps resize50 OUTPUT_FOLDER SOURCE...\n"
            "       varnel-bench-steps page SOURCE...\n",
            stderr);
        return 2;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    int failures = 0;
    if (resize) {
        conversion::SizeSettings half;
        half.percent = true;
        half.widthPercent = 50;
        half.heightPercent = 50;
        const QString output = QDir(args.at(1)).absolutePath() + QLatin1Char('/');
        const QStringList sources = args.mid(2);
        std::vector<std::pair<std::string, std::string>> jobs;
        for (const QString& source : sources) {
            const QFileInfo info(source);
            jobs.emplace_back(
                info.absoluteFilePath().toStdString(),
                (output + conversion::RouteForName(info.fileName()).outputName).toStdString());
        }
        varnel::BatchSettings settings;
        // As in the window: the files are converted on a worker thread while the caller waits.
        settings.idle = [] {};
        varnel::RunBatchInOrder(
            varnel::BatchJobOrder(jobs), settings,
            [&](std::size_t i) {
                const QFileInfo info(sources.at(static_cast<int>(i)));
                const conversion::ResizeJob job{info.absoluteFilePath(), info.fileName(), output,
                                                scratch.path()};
                return conversion::ResizeOneFile(job, half).ok ? 1 : 0;
            },
            [&](std::size_t i, int ok) {
                if (ok == 1) return;
                std::fprintf(stderr, "%s: failed\n", qPrintable(sources.at(static_cast<int>(i))));
                ++failures;
            });
    } else {
        for (const QString& source : args.mid(1)) {
            const QFileInfo info(source);
            const QImage thumbnail = RenderThumbnail(
                ReadThumbnailBytes(info.absolutePath(), info.fileName(), scratch.path()));
            if (thumbnail.isNull()) ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
