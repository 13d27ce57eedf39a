#pragma once

// One task of the scheduled-shutdown tool ("自动关机助手") as callers hand it
// to QAutoShutdownManager::startTask, and the numbers of its two kinds.

#include <QString>

// The action, with the labels of the dialog's tiles and the panel's title.
enum AutoShutdownTaskType {
    TaskShutdown = 0, // "关机": shut down and switch off
    TaskRestart = 1,  // "重启"
    TaskLogOff = 2,   // "注销": end the user's session
    TaskSleep = 3,    // "休眠": suspend to memory (not a hibernation)
    TaskPowerOff = 4, // "关闭电源"
    TaskLock = 5,     // "锁屏"
};

// When it runs, with the format of the time text (Qt date and time patterns;
// the dialog always writes two-digit fields).
enum AutoShutdownTimeType {
    TimeAtDateTime = 0,    // "yyyy/MM/dd hh:mm:ss": at that local date and time
    TimeAfterDuration = 1, // "hh:mm": that many hours (0-23) and minutes after the start
    TimeDaily = 2,         // "hh:mm:ss": at that time of day, today if still ahead, else tomorrow
    TimeWhenIdle = 3,      // "hh:mm": once no keyboard or pointer input came for that long
};

struct AutoShutdownTask
{
    int taskType = TaskShutdown;   // an AutoShutdownTaskType
    int timeType = TimeAtDateTime; // an AutoShutdownTimeType
    QString timeText;
    bool notify = false; // a notice five minutes before the action
};

// "关机", "重启", "注销", "休眠", "关闭电源", "锁屏"; the empty text for any
// other number.
QString autoShutdownTaskName(int taskType);
