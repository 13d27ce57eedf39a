#pragma once

// A throw-away install folder whose holiday base URL points at a local HTTPS
// server that serves the fixture years under data/holiday/ and answers 404
// for the others. Every request is counted per year; a delay can hold the
// replies back to keep requests in flight.

#include "core/QStaticManager.h"
#include "tests/support/TempInstallDir.h"
#include "tests/support/TestHttpsServer.h"

#include <QFile>
#include <QMap>
#include <QThread>

#include <atomic>
#include <httplib.h>
#include <mutex>

struct HolidayServerScope
{
    testsupport::TempInstallDir dir;
    testsupport::TestHttpsServer server;
    std::atomic<int> delayMs{0};
    mutable std::mutex mutex;
    QMap<int, int> hits;

    bool start()
    {
        server.server().Get(R"(/holiday/(\d+)\.json)",
                            [this](const httplib::Request &req, httplib::Response &res) {
                                const int year = std::stoi(req.matches[1]);
                                {
                                    std::lock_guard<std::mutex> lock(mutex);
                                    ++hits[year];
                                }
                                for (int waited = 0; waited < delayMs.load() && waited < 5000; waited += 10)
                                    QThread::msleep(10);
                                QFile file(QStringLiteral(":/todo-tests/holiday/%1.json").arg(year));
                                if (!file.open(QIODevice::ReadOnly)) {
                                    res.status = 404;
                                    return;
                                }
                                res.set_content(file.readAll().toStdString(), "application/json");
                            });
        if (!server.start())
            return false;
        const QByteArray ini = "[Server]\nHolidayBaseUrl=" + server.baseUrl().toUtf8()
                               + "/holiday/\nCaBundle=" + server.caFile().toUtf8() + "\n";
        dir.writeFile(QStringLiteral("config/settings.ini"), ini);
        QStaticManager::instance()->reloadServerSettings();
        return true;
    }

    int hitsFor(int year) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return hits.value(year);
    }

    ~HolidayServerScope()
    {
        dir.writeFile(QStringLiteral("config/settings.ini"), QByteArray());
        QStaticManager::instance()->reloadServerSettings();
    }
};
