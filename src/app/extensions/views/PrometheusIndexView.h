#pragma once

// The "Semantic index" panel at the foot of the Prometheus page: the metric-embedding settings and the
// index commands for the page's connection. Passive: PrometheusIndexModel decides what every control shows
// and does; the view lays the controls out, forwards edits and clicks, and draws the model's look.

#include "app/extensions/PrometheusIndexModel.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace quenmar {

namespace ui {
class SpinningIndicator;
class StatusLine;
class NoteLabel;
}  // namespace ui

class PrometheusIndexView final : public QWidget {
    Q_OBJECT

public:
    explicit PrometheusIndexView(PrometheusIndexModel::Services services, QWidget* parent = nullptr);

    PrometheusIndexModel& model() { return *model_; }

    // What the page calls after each applied list read and row selection.
    void setConnectionName(std::optional<QString> name) { model_->setConnectionName(std::move(name)); }
    void updateEnabled() { model_->updateEnabled(); }

private:
    void draw();

    PrometheusIndexModel* model_;
    QComboBox* providerPopup_;
    ui::NoteLabel* providerNote_;
    QLineEdit* endpointField_;
    QLineEdit* modelField_;
    QLineEdit* keyField_;
    QCheckBox* usesModelKey_;
    QPushButton* turnOnButton_;
    QPushButton* buildButton_;
    QPushButton* stopButton_;
    QPushButton* statusButton_;
    QPushButton* clearButton_;
    QLineEdit* technologyField_;
    QPushButton* refreshButton_;
    QCheckBox* staleOnly_;
    ui::SpinningIndicator* progress_;
    ui::StatusLine* reportLabel_;
    QString endpointTip_;
    QString modelTip_;
};

}  // namespace quenmar
