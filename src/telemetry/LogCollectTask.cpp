/*
 * Holds no state; it only carries the finished signal of a collection.
 */
#include "telemetry/LogCollectTask.h"

LogCollectTask::LogCollectTask(QObject *parent)
    : QObject(parent)
{
}
