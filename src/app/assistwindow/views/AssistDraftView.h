#pragma once

// The streamed answer while the model writes it, before the engine has checked it: the text under a small
// "Checking when finished" note. The window makes one per running question and replaces its text as newer
// drafts arrive; it wraps within the transcript's width and can be selected while it streams.

#include <QString>
#include <QWidget>

class QLabel;

namespace quenmar {

class AssistWrappingText;

class AssistDraftView final : public QWidget {
    Q_OBJECT

public:
    static inline const QString noteText = QStringLiteral("Checking when finished");

    explicit AssistDraftView(QWidget* parent = nullptr);

    // Shows `draft` unless it is the one shown already (the label is then left alone).
    void setDraft(const QString& draft);
    const QString& draft() const { return draft_; }

    QLabel* note() const { return note_; }
    AssistWrappingText* body() const { return body_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QLabel* note_;
    AssistWrappingText* body_;
    QString draft_;
};

}  // namespace quenmar
