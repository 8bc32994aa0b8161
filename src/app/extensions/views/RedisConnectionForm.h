#pragma once

// The Redis connection form: Connection (name, host, port, user, password, the key-sample box over both
// columns), Security (the TLS section with Redis's four modes, no passphrase) and Limits (command timeout).

#include "app/extensions/RedisFamily.h"
#include "app/extensions/views/ConnectionFormWidget.h"

class QCheckBox;

namespace quenmar {

namespace ui {
class Dialogs;
}

class TLSOptionsView;

class RedisConnectionForm final : public ConnectionFormWidget<RedisForm> {
public:
    explicit RedisConnectionForm(ui::Dialogs& dialogs, QWidget* parent = nullptr);

private:
    TLSOptionsView* tls_;
    QCheckBox* keySample_;
};

}  // namespace quenmar
