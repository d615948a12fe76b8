/*
 * Computes queue rows from numbers alone; a negative current row means that there is no current
 * entry.
 */
#include "player/core/queuestep.h"

int queueStepTarget(int count, int current, int delta, bool repeat) {
    if (count <= 0)
        return -1;
    const int target = current < 0 ? (delta < 1 ? count - 1 : 0) : current + delta;
    if (target >= 0 && target < count)
        return target;
    if (!repeat)
        return -1;
    // With 3 rows, Next from row 2 gives target 3 and wraps to 0.
    return target < 0 ? count - 1 : 0;
}

bool queueStepChangesTrack(int count, int current, int delta, bool repeat) {
    const int target = queueStepTarget(count, current, delta, repeat);
    // A repeating queue of one row wraps onto itself, which is no change.
    return target >= 0 && target != current;
}
