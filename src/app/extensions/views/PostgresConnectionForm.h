#pragma once

// The PostgreSQL connection form: Connection (name, host, port, database, user, password), Security (the
// TLS section with the key passphrase) and Limits (bloat read budget, query timeout, result delivery
// wait).

#include "app/extensions/PostgresFamily.h"
#include "app/extensions/views/ConnectionFormWidget.h"

namespace quenmar {

namespace ui {
class Dialogs;
}

class TLSOptionsView;

class PostgresConnectionForm final : public ConnectionFormWidget<PostgresForm> {
public:
    explicit PostgresConnectionForm(ui::Dialogs& dialogs, QWidget* parent = nullptr);

    TLSOptionsView& tls() { return *tls_; }

private:
    TLSOptionsView* tls_;
};

}  // namespace quenmar
