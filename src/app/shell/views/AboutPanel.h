#pragma once

// The standard About panel: the application's name, the version text and a line of copyright.

#include <QDialog>

class QLabel;

namespace quenmar {

class AboutPanel final : public QDialog {
    Q_OBJECT

public:
    explicit AboutPanel(const QString& version, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The glyph in the palette's text colour, drawn again when the palette changes (a dark desktop).
    void drawIcon();

    QLabel* icon_;
};

}  // namespace quenmar
