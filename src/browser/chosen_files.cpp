#include "browser/chosen_files.h"

#include <algorithm>
#include <utility>

bool ChosenFiles::Add(const QString& name) {
    if (name.isEmpty() || rows_.contains(name)) return false;
    rows_.insert(name, count());
    names_.append(name);
    return true;
}

int ChosenFiles::Remove(const QString& name) {
    const int row = Find(name);
    if (row < 0) return -1;
    names_.removeAt(row);
    reindex();
    return row;
}

QStringList ChosenFiles::RemoveRows(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    QStringList removed;
    QStringList kept;
    kept.reserve(names_.size());
    auto next = rows.cbegin();
    for (int row = 0; row < count(); ++row) {
        while (next != rows.cend() && *next < row) ++next;
        if (next != rows.cend() && *next == row) {
            removed.append(names_[row]);
        } else {
            kept.append(names_[row]);
        }
    }
    if (removed.isEmpty()) return removed;
    names_ = std::move(kept);
    reindex();
    return removed;
}

// A rename onto a name that another row holds leaves that name on two rows; from
// then on every rename rebuilds the index, so that a name finds its topmost row.
void ChosenFiles::Rename(int row, const QString& newName) {
    if (row < 0 || row >= count() || names_[row] == newName) return;
    const QString oldName = std::exchange(names_[row], newName);
    if (hasTwins_ || rows_.contains(newName)) {
        hasTwins_ = true;
        reindex();
        return;
    }
    rows_.remove(oldName);
    rows_.insert(newName, row);
}

void ChosenFiles::Clear() {
    names_.clear();
    rows_.clear();
    hasTwins_ = false;
}

int ChosenFiles::Find(const QString& name) const {
    return rows_.value(name, -1);
}

// Each name maps to its topmost row: a rename may leave one name on two rows.
void ChosenFiles::reindex() {
    rows_.clear();
    rows_.reserve(names_.size());
    for (int row = count() - 1; row >= 0; --row) rows_.insert(names_[row], row);
}

QString ChosenTitle(int count) {
    return QStringLiteral("名称 (%1)").arg(count);
}
