#include "scope/controlgrid.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QVector>

namespace {

// A widget's smallest size as layouts apply it.
QSize smallest(const QWidget* widget) {
    return widget->minimumSizeHint().expandedTo(widget->minimumSize());
}

// One grid row per given row.
QList<int> singleRows(int count) {
    QList<int> arrangement;
    for (int i = 0; i < count; ++i)
        arrangement.append(1);
    return arrangement;
}

} // namespace

ControlGrid::ControlGrid(QWidget* parent) : QWidget(parent) {
    grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The width is this widget's own (that of the rows as given); the grid
    // would otherwise make the joined rows' width its minimum.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ControlGrid::addRow(const QList<Cell>& cells) {
    rows.append(cells);
    arrange(singleRows(rows.size()));
}

QSize ControlGrid::minimumSizeHint() const {
    return {neededWidth(singleRows(rows.size()), smallest), grid->minimumSize().height()};
}

void ControlGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QList<int> wanted = arrangementFor(event->size().width());
    if (wanted != groups) {
        arrange(wanted);
        updateGeometry();
    }
}

QList<int> ControlGrid::arrangementFor(int width) const {
    QList<int> chosen = singleRows(rows.size());
    // Greedily: each row joins the grid row before it when the whole grid
    // still fits with every control at its minimum size or more.
    for (int at = 1; at < chosen.size();) {
        QList<int> joinedUp = chosen;
        joinedUp[at - 1] += joinedUp[at];
        joinedUp.removeAt(at);
        if (neededWidth(joinedUp, smallest) <= width)
            chosen = joinedUp;
        else
            ++at;
    }
    return chosen;
}

int ControlGrid::neededWidth(const QList<int>& arrangement, const Size& size) const {
    // As the grid sizes its columns: each column as wide as its widest
    // one-column widget, then widened where a spanning widget needs more.
    const int spacing = qMax(0, grid->horizontalSpacing());
    QVector<int> columns;
    QList<QPair<QPair<int, int>, int>> spans; // (first column, count), width
    int first = 0;
    for (int count : arrangement) {
        int column = 0;
        for (int r = first; r < first + count; ++r) {
            for (const Cell& cell : rows[r]) {
                if (columns.size() < column + cell.second)
                    columns.resize(column + cell.second);
                const int width = size(cell.first).width();
                if (cell.second == 1)
                    columns[column] = qMax(columns[column], width);
                else
                    spans.append({{column, cell.second}, width});
                column += cell.second;
            }
        }
        first += count;
    }
    for (const auto& span : spans) {
        int have = spacing * (span.first.second - 1);
        for (int c = span.first.first; c < span.first.first + span.first.second; ++c)
            have += columns[c];
        const int last = span.first.first + span.first.second - 1;
        columns[last] += qMax(0, span.second - have);
    }
    int total = spacing * qMax(0, int(columns.size()) - 1);
    for (int width : columns)
        total += width;
    return total;
}

void ControlGrid::arrange(const QList<int>& arrangement) {
    groups = arrangement;
    for (const QList<Cell>& row : rows) {
        for (const Cell& cell : row)
            grid->removeWidget(cell.first);
    }
    int first = 0;
    for (int gridRow = 0; gridRow < arrangement.size(); ++gridRow) {
        int column = 0;
        for (int r = first; r < first + arrangement[gridRow]; ++r) {
            for (const Cell& cell : rows[r]) {
                grid->addWidget(cell.first, gridRow, column, 1, cell.second);
                column += cell.second;
            }
        }
        first += arrangement[gridRow];
    }
}
