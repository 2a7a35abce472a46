/*
 * Turns converter results and collected failures into the texts a user reads: a wording for each
 * kind of result, and a closing message naming failed files.
 */
#include "conversion/run_report.h"

namespace conversion {

QString ReasonForResult(varnel::ConvertResult result) {
    switch (result) {
        case varnel::ConvertOk:
            return {};
        case varnel::ConvertNoSource:
            return QStringLiteral("文件不存在");
        case varnel::ConvertUnreadable:
            return QStringLiteral("无法读取图片");
        case varnel::ConvertWriteFailed:
            return QStringLiteral("无法写入目标文件");
        case varnel::ConvertBadArguments:
            return QStringLiteral("参数无效");
    }
    return QStringLiteral("转换失败");
}

QString CompletionText(const QString& completion, const QList<FileFailure>& failures) {
    if (failures.isEmpty()) return completion;
    QString text = completion + QStringLiteral("\n\n有 %1 个文件转换失败：").arg(failures.size());
    // Seven failures give the count 7, five named lines and a closing ellipsis line; exactly five
    // give no ellipsis.
    const qsizetype named = std::min<qsizetype>(failures.size(), kNamedFailures);
    for (qsizetype i = 0; i < named; ++i) {
        // One arg call fills both places, so a file name that itself contains %2 stays intact.
        text += QStringLiteral("\n%1：%2").arg(failures[i].name, failures[i].reason);
    }
    if (failures.size() > named) text += QStringLiteral("\n……");
    return text;
}

}  // namespace conversion
