#pragma once

// The systems the gateway's tests run with: the words the extensions' registry hands down at start-up
// (every connection family but "influx", and "knowledge"), installed before the first test.

#include <QSet>
#include <QString>

namespace quenmar::test {

inline QSet<QString> registeredSystems() {
    return {"pg", "mysql", "mssql", "redis", "es", "prom", "splunk", "k8s", "knowledge"};
}

}  // namespace quenmar::test
