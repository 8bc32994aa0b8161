#pragma once

// The collapsed "What this rests on" block under a finished answer: the supporting text the engine
// returned with it (the measurements the answer cites, what was and was not covered), with the number of
// findings in its title. The text is rendered on the first opening and kept, up to 320 pixels high.

#include "app/assistwindow/views/AssistDetailsBlock.h"

#include <QPalette>
#include <QString>

#include <memory>

namespace quenmar {

class AssistEvidenceView final : public AssistDetailsBlock {
    Q_OBJECT

public:
    static constexpr qreal kMaximumHeight = 320;

    // `reader` renders the text when reader answers are on; without one the block draws it plainly.
    explicit AssistEvidenceView(const QString& supporting,
                                std::unique_ptr<AssistDetailsReader> reader = nullptr,
                                QWidget* parent = nullptr);

    // The text exactly as passed in: the transcript saves and copies it.
    const QString& supporting() const { return supporting_; }

    // "What this rests on", with " · N measurement(s)" when lines of the text are findings ("F12 ...").
    static QString heading(const QString& text);
    // The plain rendering: the text in a small secondary colour, the finding labels emphasised.
    static std::unique_ptr<QTextDocument> attributed(const QString& text, const QPalette& palette);

    void toggleExpanded() override;
    void resizeToContents() override;
    void refresh();

protected:
    void paletteChanged() override;

private:
    QString supporting_;
    bool plainRendered_ = false;
};

}  // namespace quenmar
