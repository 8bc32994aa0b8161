#pragma once

// The reader renderer as the activity and evidence blocks use it: a scrollable reader text view filled
// with the reader's rendering of an activity or of an answer's supporting text. The window gives each
// block one when reader answers are on (AssistReader::enabled()).

#include "app/assistwindow/views/AssistDetailsBlock.h"

#include <QPointer>

namespace quenmar {

class AssistReaderTextView;

class AssistReaderDetails final : public AssistDetailsReader {
public:
    AssistReaderDetails() = default;
    // The view (made when first asked for) goes with the block it was placed in; one never placed goes
    // with this.
    ~AssistReaderDetails() override;

    QTextEdit* textView() override;
    void fillEvidence(const QString& supporting) override;
    void fillActivity(const AssistActivity& activity, bool showingReasoning) override;
    qreal contentHeight(qreal width) override;

private:
    QPointer<AssistReaderTextView> view_;
    bool made_ = false;
};

}  // namespace quenmar
