#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The files the user has chosen in the browsed folder, across all pages: the
// rows of chosenList, which only shows them. Rows keep their insertion order, a
// new name goes to the bottom, and no name is held twice; names are compared
// exactly, letter case included. Finding a name takes constant time, and removing
// any set of rows takes time linear in the number of rows.
class ChosenFiles {
  public:
    // Appends name unless it is empty or already chosen; true when appended.
    bool Add(const QString& name);
    // Removes name; its row before the removal, or -1 when it was not chosen.
    int Remove(const QString& name);
    // Removes the given rows (in any order; repeated and out-of-range rows are
    // ignored) in one pass, as if the topmost of them were removed one after
    // another. Returns the removed names, top to bottom.
    QStringList RemoveRows(QList<int> rows);
    // Row row takes the name newName (after a rename on disk); an out-of-range
    // row is ignored.
    void Rename(int row, const QString& newName);
    void Clear();

    // The row holding name, or -1.
    int Find(const QString& name) const;
    bool Contains(const QString& name) const { return Find(name) >= 0; }
    int count() const { return static_cast<int>(names_.size()); }
    // The name of row row, or an empty text for a row that does not exist.
    QString at(int row) const { return names_.value(row); }
    // The rows, top to bottom.
    const QStringList& names() const { return names_; }

  private:
    void reindex();

    QStringList names_;
    QHash<QString, int> rows_;  // name -> its topmost row
    bool hasTwins_ = false;     // a rename has put one name on two rows
};

// The column title of chosenList after a change: "名称 (" + count + ")".
QString ChosenTitle(int count);
// The column title after a reset (a folder opened, the list emptied by a move or delete).
inline const QString kChosenResetTitle = QStringLiteral("名称");
