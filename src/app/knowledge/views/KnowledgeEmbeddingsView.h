#pragma once

// The Embeddings block of the knowledge pane: the default embedding for new sources, with the
// organization service's settings, what the organization set or forbids, Save and Test, and a result
// line. Passive: KnowledgeEmbeddingsModel decides what every control shows; the view forwards the user's
// edits to it and draws its look after each refresh, then asks the settings window to fit.

#include "app/knowledge/KnowledgeEmbeddingsModel.h"
#include "app/ui/StatusText.h"

#include <QMap>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quenmar {

class KnowledgeEmbeddingsView final : public QWidget {
    Q_OBJECT

public:
    // Draws `model` (the pane's); without one the view keeps a model of its own.
    explicit KnowledgeEmbeddingsView(KnowledgeEmbeddingsModel* model = nullptr, QWidget* parent = nullptr);

    KnowledgeEmbeddingsModel& model() { return *model_; }

    void apply(const KnowledgeEmbeddingState& state, bool keySaved) { model_->apply(state, keySaved); }
    void markSaved(const KnowledgeEmbeddingForm& saved) { model_->markSaved(saved); }
    using QWidget::show;
    // The result line.
    void show(const ui::StatusText& result) { model_->show(result); }
    const KnowledgeEmbeddingForm& form() const { return model_->form(); }
    void setOnSave(std::function<void(const KnowledgeEmbeddingForm&)> handler) {
        model_->onSave = std::move(handler);
    }
    void setOnTest(std::function<void(const KnowledgeEmbeddingForm&)> handler) {
        model_->onTest = std::move(handler);
    }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* testButton() const { return testButton_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Row {
        QLabel* label;
        QWidget* control;
        QLabel* lock;
        bool advanced;
    };

    QLabel* label(const QString& objectName, const QString& text, qreal size, bool secondary);
    QComboBox* popup(const QString& objectName, const QStringList& items);
    void addRow(QGridLayout* grid, const KnowledgeEmbeddingsModel::FieldRow& field);
    void draw();
    void applyColours();

    KnowledgeEmbeddingsModel* model_;
    QComboBox* mode_ = nullptr;
    QLabel* modeLock_ = nullptr;
    QLabel* privacy_ = nullptr;
    QMap<QString, Row> rows_;
    QWidget* disclosure_ = nullptr;
    QToolButton* advancedToggle_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QLabel* sends_ = nullptr;
    QLabel* result_ = nullptr;
    QList<QLabel*> secondaryLabels_;
};

}  // namespace quenmar
