#include "app/assistwindow/views/AssistReaderDetails.h"

#include "app/rendering/AssistReader.h"
#include "app/rendering/views/AssistReaderTextView.h"
#include "app/ui/TextMeasurer.h"

namespace quenmar {

AssistReaderDetails::~AssistReaderDetails() {
    if (view_ && !view_->parent()) delete view_.data();
}

QTextEdit* AssistReaderDetails::textView() {
    if (!made_) {
        view_ = new AssistReaderTextView(true);
        made_ = true;
    }
    return view_;
}

void AssistReaderDetails::fillEvidence(const QString& supporting) {
    if (!textView()) return;
    const ui::FontMetricsMeasurer measurer;
    view_->setReaderText(AssistReader::evidence(supporting, measurer));
}

void AssistReaderDetails::fillActivity(const AssistActivity& activity, bool showingReasoning) {
    if (!textView()) return;
    const ui::FontMetricsMeasurer measurer;
    view_->setReaderText(AssistReader::activity(activity, showingReasoning, measurer));
}

qreal AssistReaderDetails::contentHeight(qreal width) {
    return view_ ? view_->contentHeight(width) : 0;
}

}  // namespace quenmar
