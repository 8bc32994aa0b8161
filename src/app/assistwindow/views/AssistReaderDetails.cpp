#include "app/assistwindow/views/AssistReaderDetails.h"

#include "app/rendering/AssistReader.h"
#include "app/rendering/views/AssistReaderTextView.h"
#include "app/ui/TextMeasurer.h"

namespace quenmar {

AssistReaderDetails::AssistReaderDetails() : view_(new AssistReaderTextView(true)) {}

AssistReaderDetails::~AssistReaderDetails() {
    if (view_ && !view_->parent()) delete view_.data();
}

QTextEdit* AssistReaderDetails::textView() {
    return view_;
}

void AssistReaderDetails::fillEvidence(const QString& supporting) {
    if (!view_) return;
    const ui::FontMetricsMeasurer measurer;
    view_->setReaderText(AssistReader::evidence(supporting, measurer));
}

void AssistReaderDetails::fillActivity(const AssistActivity& activity, bool showingReasoning) {
    if (!view_) return;
    const ui::FontMetricsMeasurer measurer;
    view_->setReaderText(AssistReader::activity(activity, showingReasoning, measurer));
}

qreal AssistReaderDetails::contentHeight(qreal width) {
    return view_ ? view_->contentHeight(width) : 0;
}

}  // namespace quenmar
