#pragma once

// The queue row a step from the current entry lands on: Previous is a step of
// -1 and Next of +1. Without a current entry Next starts at the first row and
// Previous at the last; past either end the step wraps when the queue repeats
// and otherwise lands nowhere (-1). An empty queue has no row to land on.
int queueStepTarget(int count, int current, int delta, bool repeat);

// Whether that step would play another track than the current one: what the
// desktop's media controls are told before they offer Next and Previous.
bool queueStepChangesTrack(int count, int current, int delta, bool repeat);
