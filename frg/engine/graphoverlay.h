#pragma once

#include "frg/engine/engineconfig.h"
#include "frg/engine/graphnode.h"

#include <QString>
#include <QStringList>

class QPainter;

// The 2-D overlay painted over the graph: frequency legend, node tooltip and
// the waiting message. Painted texts are not translated.
namespace GraphOverlay {

// "7.7 kHz" at 1000 Hz and above, "850 Hz" below.
QString frequencyLabel(float hz);
// The six legend labels, top (high) to bottom (low).
QStringList legendLabels(float low, float high);
void paintLegend(QPainter& painter, int width, int height, float low, float high);

QString tooltipText(int index, const GraphNode& node, const std::vector<FrequencyBand>& bands,
                    int sampleRate);
void paintTooltip(QPainter& painter, int height, const QString& text, bool selected);

void paintWaiting(QPainter& painter, int width, int height);

} // namespace GraphOverlay
