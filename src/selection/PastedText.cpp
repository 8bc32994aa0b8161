#include "selection/PastedText.h"

#include <QStringView>

#include <algorithm>

namespace quenmar {
namespace {

QString comparable(const QString& text) {
    QString result = text.normalized(QString::NormalizationForm_C);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

}  // namespace

bool canTellPasteFrom(const QString& before, const QString& selected) {
    return !selected.isEmpty() && comparable(before).contains(comparable(selected));
}

bool holdsPastedReplacement(const QString& before, const QString& after, const QString& selected,
                            const QString& replacement) {
    const QString b = comparable(before);
    const QString a = comparable(after);
    const QString s = comparable(selected);
    const QString r = comparable(replacement);
    if (s.isEmpty() || a.size() != b.size() - s.size() + r.size()) return false;
    // How far the two texts agree from their start and from their end, measured once: an occurrence of the
    // selection that the replacement took lies inside both, and checking each occurrence costs no more than
    // its replacement, however often the selection stands in a long text.
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype head = 0;
    while (head < shorter && a.at(head) == b.at(head)) ++head;
    qsizetype tail = 0;
    while (tail < shorter && a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail)) ++tail;
    const QStringView av(a);
    for (qsizetype i = b.indexOf(s); i >= 0 && i <= head; i = b.indexOf(s, i + 1)) {
        if (b.size() - i - s.size() <= tail && av.mid(i, r.size()) == QStringView(r)) return true;
    }
    return false;
}

}  // namespace quenmar
