/*
 * Sets the stop flag with release ordering, matching isExitRequested()'s acquire load.
 */
#include "core/Tasks/QTaskAppBase.h"

QTaskAppBase::QTaskAppBase(QObject *parent)
    : QThread(parent)
{}

void QTaskAppBase::slotExitThread()
{
    m_exitRequested.exchange(true, std::memory_order_acq_rel);
}
