#pragma once
// The names of a frame's regions as a set for the read's uniqueness check. Region names are
// unique without regard to case, compared as QString::compare(..., Qt::CaseInsensitive) does;
// the set keeps a key of each name that two such equal names always share, so most names are
// ruled out at once and only a shared key needs the comparison itself.
#include <QSet>
#include <QString>

class TRegionNameSet {
public:
    // False when no name added compares equal to name; true says only that one may.
    bool MayHold(const QString &name) const { return FKeys.contains(Key(name)); }
    void Add(const QString &name) { FKeys.insert(Key(name)); }
    void Reserve(qsizetype count) { FKeys.reserve(count); }

    // Each code unit folded as the comparison folds it; every surrogate becomes one mark, as
    // the comparison folds a pair to a character outside the basic plane and never to one in it.
    static QString Key(const QString &name);

private:
    QSet<QString> FKeys;
};
