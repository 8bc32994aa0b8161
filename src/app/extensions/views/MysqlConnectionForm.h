#pragma once

// The MySQL connection form: Connection (name, host, port, schema, user, password), Security (the TLS section
// with MySQL's titles and the key passphrase) and Limits (query timeout), in a grouped form.

#include "app/extensions/MysqlFamily.h"
#include "app/extensions/views/ConnectionFormWidget.h"

namespace quenmar {

namespace ui {
class Dialogs;
}

class TLSOptionsView;

class MysqlConnectionForm final : public ConnectionFormWidget<MysqlForm> {
public:
    explicit MysqlConnectionForm(ui::Dialogs& dialogs, QWidget* parent = nullptr);

private:
    TLSOptionsView* tls_;
};

}  // namespace quenmar
