// quenmar-site-check ADDRESS: fetches the release manifest for the daily update check and writes its body
// to standard output; exit status 0 with a body, 1 without one (ReleaseManifestFetch::fetch decides).
// A program of its own, so that the application does not keep the network and TLS libraries, and what
// they set up, in memory for the rest of its run for one request a day.

#include "app/shell/sitecheck/ReleaseManifestFetch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) return 2;
    QNetworkAccessManager network;
    int status = 1;
    quenmar::ReleaseManifestFetch::fetch(
        network, QUrl(QString::fromUtf8(argv[1]), QUrl::StrictMode), &application,
        [&status](std::optional<QByteArray> body) {
            if (body && std::fwrite(body->constData(), 1, std::size_t(body->size()), stdout) ==
                            std::size_t(body->size()))
                status = 0;
            QCoreApplication::quit();
        });
    QCoreApplication::exec();
    return std::fflush(stdout) == 0 ? status : 1;
}
