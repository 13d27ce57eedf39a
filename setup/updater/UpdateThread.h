#pragma once

// The updater's worker thread: owns the run's job and engine and runs the
// engine once. It outlives the window (a box of the engine may still be
// open when the window goes); the program ends it with Finish().

#include "UpdateEngine.h"

#include <QThread>

class UpdateThread : public QThread
{
    Q_OBJECT
public:
    UpdateThread(const QString &exePath, const UpdaterSettings &settings, DuiLib::WindowHandle window,
                 UpdateEngine::Options options);
    ~UpdateThread() override;

    UpdateEngine &Engine() { return m_engine; }
    const UpdateJob &Job() const { return m_job; }
    int Result() const { return m_result; }

    // The thread of this process's run (null before a window started one,
    // and after Finish).
    static UpdateThread *Current();
    // Asks the run to stop and waits for it, at most `timeoutMs`, while
    // the calling (GUI) thread keeps serving the engine's boxes. True when
    // the thread ended; it is then deleted.
    static bool Finish(int timeoutMs);

protected:
    void run() override;

private:
    UpdateJob m_job;
    UpdateEngine m_engine;
    int m_result = -1;
};
