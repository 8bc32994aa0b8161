#include "app/rendering/views/StyledTextLabel.h"

#include "app/rendering/AnswerLinks.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/ui/Fonts.h"

#include <QEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWheelEvent>

#include <cmath>

namespace quenmar {

StyledTextLabel::StyledTextLabel(QWidget* parent) : QTextBrowser(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFont(ui::systemFont(13));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { AnswerLinks::open(url); });
}

void StyledTextLabel::setStyledText(StyledText text) {
    text_ = std::move(text);
    applyColours();
}

std::vector<StyledTextDocument::FilledTable> StyledTextLabel::showStyledText() {
    auto* filled = new QTextDocument(this);
    filled->setDefaultFont(font());
    // The first document belongs to the view's text control, which deletes it when it is replaced.
    QTextDocument* ours = document()->parent() == this ? document() : nullptr;
    setDocument(filled);
    delete ours;
    // Nothing is laid out while the text goes in (a null page size holds Qt's layout back): a view that was
    // never given a size would lay a long answer out at its default width, at great cost, and a view with a
    // size lays it out once, afterwards.
    const QSizeF page = filled->pageSize();
    filled->setPageSize(QSizeF(0, 0));
    std::vector<StyledTextDocument::FilledTable> tables =
        StyledTextDocument::fill(*filled, text_, TextPalette(palette()));
    if (testAttribute(Qt::WA_Resized)) filled->setPageSize(page);
    return tables;
}

void StyledTextLabel::applyColours() {
    showStyledText();
    forgetMeasures();
    updateGeometry();
    viewport()->update();
}

void StyledTextLabel::forgetMeasures() {
    heights_.clear();
    natural_ = -1;
}

qreal StyledTextLabel::documentSize(qreal textWidth, bool height) const {
    QTextDocument* measured = document();
    const qreal own = measured->textWidth();
    if (own != textWidth) measured->setTextWidth(textWidth);
    const QSizeF size = measured->size();
    // Every width set lays the whole text out again: a view that was never given a size keeps the width
    // it was measured at, which is the one its layout gives it next.
    if (own != textWidth && testAttribute(Qt::WA_Resized)) measured->setTextWidth(own);
    return height ? size.height() : size.width();
}

int StyledTextLabel::heightForWidth(int width) const {
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) return *known;
    const int height = int(std::ceil(documentSize(std::max(width, 1), true)));
    heights_.insert(width, height);
    return height;
}

int StyledTextLabel::naturalWidth() const {
    if (natural_ < 0) natural_ = int(std::ceil(documentSize(-1, false)));
    return natural_;
}

QSize StyledTextLabel::sizeHint() const {
    const int width = std::min(naturalWidth(), 560);
    return {width, heightForWidth(width)};
}

QSize StyledTextLabel::minimumSizeHint() const {
    // The least height the text takes: unwrapped. Layouts ask for the height at the real width.
    return {20, heightForWidth(std::max(naturalWidth(), 1))};
}

void StyledTextLabel::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void StyledTextLabel::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

QMimeData* StyledTextLabel::createMimeDataFromSelection() const {
    const auto withoutBreakOpportunities = [](QString text) {
        text.remove(StyledTextDocument::kBreakOpportunity);
        text.remove(QStringLiteral("&#8203;"));
        text.remove(QStringLiteral("&#x200b;"), Qt::CaseInsensitive);
        return text;
    };
    const QTextDocumentFragment selection = textCursor().selection();
    auto* data = new QMimeData;
    data->setText(withoutBreakOpportunities(selection.toPlainText()));
    data->setHtml(withoutBreakOpportunities(selection.toHtml()));
    return data;
}

}  // namespace quenmar
