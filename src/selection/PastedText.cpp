#include "selection/PastedText.h"

#include <QStringView>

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
    const QStringView av(a), bv(b);
    for (qsizetype i = b.indexOf(s); i >= 0; i = b.indexOf(s, i + 1)) {
        if (av.left(i) == bv.left(i) && av.mid(i, r.size()) == QStringView(r) &&
            av.mid(i + r.size()) == bv.mid(i + s.size()))
            return true;
    }
    return false;
}

}  // namespace quenmar
