#pragma once

// Answers the launcher trust question (startLauncher, core/SystemUtils.h)
// with one answer and keeps every launcher it was asked about, so that no
// box waits for a person. Installed for the lifetime of the object.

#include "core/SystemUtils.h"

#include <QStringList>

namespace testsupport {

struct LauncherTrustAnswers
{
    explicit LauncherTrustAnswers(bool trust)
        : answer(trust)
    {
        setLauncherTrustQuestion([this](const QString &launcher) {
            asked.append(launcher);
            return answer;
        });
    }
    ~LauncherTrustAnswers() { setLauncherTrustQuestion({}); }
    LauncherTrustAnswers(const LauncherTrustAnswers &) = delete;
    LauncherTrustAnswers &operator=(const LauncherTrustAnswers &) = delete;

    bool answer;
    QStringList asked;
};

} // namespace testsupport
