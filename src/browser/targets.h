#pragma once

#include <QString>
#include <QStringList>

// The files a batch operation acts on, and the words its messages use for them.
struct TargetList {
    QStringList names;     // bare names, in operation order
    QString subjectLabel;  // "未选文件" or "已选文件"
};

// With unchosenTicked: every picture of folder that is not a chosen name, in
// listing order, labelled "未选文件". Otherwise the chosen names in the order
// they were chosen, labelled "已选文件".
TargetList CollectTargets(bool unchosenTicked, const QString& folder,
                          const QStringList& chosenNames);
