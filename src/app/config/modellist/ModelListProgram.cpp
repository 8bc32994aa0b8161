// quenmar-model-list: downloads one model list for the settings window's connection test. The request
// (address, headers with the API key, time-out) and the provider come as JSON on standard input, never on
// the command line or in the environment, where other processes could read the key; the answer (the
// names, or why there are none) goes to standard output as JSON, exit status 0 (see ModelDiscoveryFetch).
// Exit status 2: the input was no such request. A program of its own, so that the application does not
// load the network and TLS libraries, and what they set up, for the rest of its run.

#include "app/config/ModelDiscoveryFetch.h"
#include "app/config/modellist/ModelDiscoveryTransfer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace quenmar;
    QCoreApplication application(argc, argv);
    QByteArray order(ModelDiscoveryFetch::kLargestOrder + 1, Qt::Uninitialized);
    order.truncate(qsizetype(std::fread(order.data(), 1, std::size_t(order.size()), stdin)));
    if (order.size() > ModelDiscoveryFetch::kLargestOrder) return 2;
    const auto request = ModelDiscoveryFetch::readOrder(order);
    if (!request) return 2;

    int status = 1;
    ModelDiscoveryTransfer::fetch(
        request->first, request->second, &application, [&status](ModelDiscoveryFetch::Outcome outcome) {
            const QByteArray answer = ModelDiscoveryFetch::answer(outcome);
            if (std::fwrite(answer.constData(), 1, std::size_t(answer.size()), stdout) ==
                    std::size_t(answer.size()) &&
                std::fflush(stdout) == 0)
                status = 0;
            QCoreApplication::quit();
        });
    QCoreApplication::exec();
    return status;
}
