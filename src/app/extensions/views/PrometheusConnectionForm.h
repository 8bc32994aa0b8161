#pragma once

// The Prometheus connection form: Server (name, URL, backend, query timeout, histograms, burst accuracy,
// token, Alertmanager, the note on Thanos) and Hardware capacity (the capacity table). A test locks every
// field but the capacity table, which stays usable.

#include "app/extensions/PrometheusFamily.h"
#include "app/extensions/views/ConnectionFormWidget.h"

class QCheckBox;
class QComboBox;

namespace quenmar {

namespace platform {
class Clock;
}
namespace ui {
class Dialogs;
}

class HardwareCapacityView;

class PrometheusConnectionForm final : public ConnectionFormWidget<PrometheusForm> {
public:
    PrometheusConnectionForm(ui::Dialogs& dialogs, platform::Clock& clock, QWidget* parent = nullptr);

    void setLocked(bool locked) override;

private:
    void showTimeoutPlaceholder();

    QComboBox* backend_;
    QComboBox* quantiles_;
    QCheckBox* burstAccuracy_;
    QLineEdit* queryTimeout_;
    HardwareCapacityView* capacity_;
    QList<QWidget*> lockable_;
};

}  // namespace quenmar
