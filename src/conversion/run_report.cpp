/*
 * Turns a converter result into the words shown to the user. Success gives an empty string, while
 * running out of memory and values without a case share the general failure text after the switch.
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
        case varnel::ConvertOutOfMemory:  // varnel-convert's alone: the windows never get it
            break;
    }
    return QStringLiteral("转换失败");
}

}  // namespace conversion
