/*
 * Turns a transfer's growing byte total into an average speed: reset sets the baseline, sample
 * stores the gain of each interval, and bytesPerSecond averages the stored gains.
 */
#include "SpeedSampler.h"

#include <QElapsedTimer>

#include <cmath>

void SpeedSampler::reset(qint64 bytes, qint64 nowMs)
{
    m_samples.clear();
    m_sampledBytes = bytes;
    m_lastSampleMs = nowMs;
}

void SpeedSampler::restart(qint64 bytes)
{
    m_samples.clear();
    m_sampledBytes = bytes;
}

bool SpeedSampler::sample(qint64 bytes, qint64 nowMs)
{
    if (nowMs - m_lastSampleMs <= sampleIntervalMs)
        return false;
    m_samples.append(double(bytes - m_sampledBytes));
    while (m_samples.size() > keptSamples)
        m_samples.removeFirst();
    m_sampledBytes = bytes;
    m_lastSampleMs = nowMs;
    return true;
}

double SpeedSampler::bytesPerSecond() const
{
    if (m_samples.isEmpty())
        return 0;
    double sum = 0;
    for (double s : m_samples)
        sum += std::trunc(s);
    if (sum < 1)
        return 0;
    // Each kept sample stands for three seconds, so two gains of 3000000 and 6000000 bytes give
    // 9000000 / 6 = 1500000 bytes per second.
    return sum / (3.0 * m_samples.size());
}

qint64 SpeedSampler::nowMs()
{
    // A started QElapsedTimer counts from the monotonic clock's origin.
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}
