#pragma once

// The form of a central store, placed in the "Add a central store" question: name, host, port, database,
// user, password and SSL mode in a grid of right-aligned labels and 260-pixel controls. The port starts
// at 5432 and the SSL mode at "verify-full".

#include "app/knowledge/KnowledgeQuestions.h"

#include <QWidget>

#include <QList>

class QComboBox;
class QLineEdit;

namespace quenmar {

class StoreSheet final : public QWidget {
    Q_OBJECT

public:
    explicit StoreSheet(QWidget* parent = nullptr);

    KnowledgeQuestions::StoreSheetValues values() const;
    // Puts back what an earlier sheet held (an SSL mode it does not offer leaves the choice as it is).
    void setValues(const KnowledgeQuestions::StoreSheetValues& values);
    // The first field: where the keyboard starts.
    QWidget* firstField() const;
    // The values now in the controls, read as the answer of "Add".
    KnowledgeStoreForm form() const { return KnowledgeQuestions::storeForm(values()); }

private:
    // Name, Host, Port, Database, User, Password, in the rows' order.
    QList<QLineEdit*> fields_;
    QComboBox* ssl_ = nullptr;
};

}  // namespace quenmar
