#pragma once

// The standard About panel: the application's name, the version text and a line of copyright.

#include <QDialog>

namespace quenmar {

class AboutPanel final : public QDialog {
    Q_OBJECT

public:
    explicit AboutPanel(const QString& version, QWidget* parent = nullptr);
};

}  // namespace quenmar
