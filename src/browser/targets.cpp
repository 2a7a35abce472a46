/*
 * Builds a batch's file list, either from a folder listing given the chosen names or from those
 * names unchanged.
 */
#include "browser/targets.h"

#include "browser/folder_listing.h"

TargetList CollectTargets(bool unchosenTicked, const QString& folder,
                          const QStringList& chosenNames) {
    if (unchosenTicked) {
        return {ListFolderImages(folder, ListUnchosen, chosenNames), QStringLiteral("未选文件")};
    }
    return {chosenNames, QStringLiteral("已选文件")};
}
