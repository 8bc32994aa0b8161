#pragma once

// The list a chooser of files and folders builds up: paths in the order they were added, each once (a
// folder added twice, or as "/docs/" and "/docs", stays one entry where it was first added).

#include <QList>
#include <QString>
#include <QStringList>

namespace quenmar::ui {

class ChosenPaths {
public:
    // Appends the paths not chosen yet, in their order.
    void add(const QStringList& paths);
    // Drops the entries at these rows; rows outside the list are ignored.
    void remove(const QList<int>& rows);

    const QStringList& paths() const { return paths_; }
    // The chooser's confirming button needs something chosen.
    bool canConfirm() const { return !paths_.isEmpty(); }

private:
    QStringList paths_;
};

}  // namespace quenmar::ui
