#pragma once

// The controls of the forms reached by URL (Elasticsearch, InfluxDB) that follow the authentication kind
// and the address: the user and secret fields, the certificate controls and the orange warning under the
// URL. The member's rules decide (family_forms::WebControls); this only shows what they decided.

#include "app/extensions/FamilyForms.h"

#include <QList>

class QComboBox;
class QWidget;

namespace quenmar {

namespace ui {
class TonedLabel;
}

// A popup filled with the choices' titles, named for tests.
QComboBox* choicePopup(QWidget* parent, const QString& objectName, const family_forms::Choices& choices);

struct WebConnectionControls {
    QWidget* user = nullptr;
    QWidget* secret = nullptr;
    QList<QWidget*> certificates;
    ui::TonedLabel* warning = nullptr;

    // The warning label: 11 pixels, orange, wrapping, as tall as its whole text, hidden while empty.
    static ui::TonedLabel* makeWarning(QWidget* parent);
    void show(const family_forms::WebControls& controls) const;
};

}  // namespace quenmar
