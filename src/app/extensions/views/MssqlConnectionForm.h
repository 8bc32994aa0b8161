#pragma once

// The SQL Server connection form: Connection (name, host, port, instance, database, user, password),
// Security (SQL Server's encryption section) and Limits (query timeout), in a grouped form.

#include "app/extensions/MssqlFamily.h"
#include "app/extensions/views/ConnectionFormWidget.h"

namespace quenmar {

namespace ui {
class Dialogs;
}

class SqlServerTLSOptionsView;

class MssqlConnectionForm final : public ConnectionFormWidget<MssqlForm> {
public:
    explicit MssqlConnectionForm(ui::Dialogs& dialogs, QWidget* parent = nullptr);

private:
    SqlServerTLSOptionsView* tls_;
};

}  // namespace quenmar
