#pragma once

// The download speed of a transfer as the tool downloads show it: a sample of
// the bytes gained is taken at most every 3000 ms, the last five are kept,
// and the speed is their sum over the time they cover (three seconds each).
// Not thread-safe: one transfer thread uses it.

#include <QList>
#include <QString>

class SpeedSampler
{
public:
    static constexpr qint64 sampleIntervalMs = 3000;
    static constexpr int keptSamples = 5;

    // Starts again from `bytes` at the tick `nowMs`.
    void reset(qint64 bytes, qint64 nowMs);
    // Drops the samples and counts from `bytes` on (a new file), keeping the
    // time of the last sample.
    void restart(qint64 bytes);
    // Takes a sample of the bytes gained since the last one when more than
    // 3000 ms have passed; true when it did.
    bool sample(qint64 bytes, qint64 nowMs);
    // Bytes at the last sample.
    qint64 sampledBytes() const { return m_sampledBytes; }
    // Bytes per second over the kept samples (each cut to a whole number);
    // 0 without samples or when they add up to less than 1.
    double bytesPerSecond() const;
    bool hasSamples() const { return !m_samples.isEmpty(); }

    // A monotonic tick count in milliseconds.
    static qint64 nowMs();

private:
    QList<double> m_samples;
    qint64 m_sampledBytes = 0;
    qint64 m_lastSampleMs = 0;
};
