#include "app/rendering/views/StyledTextLabel.h"

#include "app/rendering/AnswerLinks.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/ui/Fonts.h"

#include <QEvent>
#include <QTextDocument>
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

void StyledTextLabel::applyColours() {
    StyledTextDocument::fill(*document(), text_, TextPalette(palette()));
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
    measured->setTextWidth(textWidth);
    const QSizeF size = measured->size();
    measured->setTextWidth(own);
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

}  // namespace quenmar
