#include "selection/PastedText.h"

#include <algorithm>

namespace quenmar {
namespace {

// Only small windows come here: normalising a whole long text is slow (and superlinear on some texts).
QString comparable(const QString& text) {
    QString result = text.normalized(QString::NormalizationForm_C);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

qsizetype distance(qsizetype a, qsizetype b) {
    return a > b ? a - b : b - a;
}

}  // namespace

std::optional<PasteAnchors> pasteAnchors(const platform::AXSelectionContext& around,
                                         const QString& selected) {
    const QString s = comparable(selected);
    if (s.isEmpty()) return std::nullopt;
    const QString before = comparable(around.before);
    const QString window = before + comparable(around.selected) + comparable(around.after);
    qsizetype found = -1;
    for (qsizetype i = window.indexOf(s); i >= 0; i = window.indexOf(s, i + 1)) {
        if (found < 0 || distance(i, before.size()) < distance(found, before.size())) found = i;
    }
    if (found < 0) return std::nullopt;
    const qsizetype from = std::max<qsizetype>(0, found - kPasteAnchorLength);
    return PasteAnchors{window.mid(from, found - from), window.mid(found + s.size(), kPasteAnchorLength)};
}

bool holdsPastedReplacement(const platform::AXSelectionContext& around, const PasteAnchors& anchors,
                            const QString& replacement) {
    const QString window = comparable(around.before + around.selected + around.after);
    return window.contains(anchors.before + comparable(replacement) + anchors.after);
}

}  // namespace quenmar
