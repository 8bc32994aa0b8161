/*
 * Compares paths by their cleaned spelling to keep each once, and drops entries by row.
 */
#include "app/ui/ChosenPaths.h"

#include <QDir>

#include <algorithm>

namespace quenmar::ui {

void ChosenPaths::add(const QStringList& paths) {
    for (const QString& path : paths) {
        if (path.isEmpty()) continue;
        const QString clean = QDir::cleanPath(path);
        if (!paths_.contains(clean)) paths_.append(clean);
    }
}

void ChosenPaths::remove(const QList<int>& rows) {
    QList<int> sorted = rows;
    // Highest first, so a removal does not shift the rows still to go; a repeated row would
    // otherwise take its neighbour too.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int row : sorted)
        if (row >= 0 && row < paths_.size()) paths_.removeAt(row);
}

}  // namespace quenmar::ui
