#pragma once

#include <functional>
#include <QList>
#include <QPair>
#include <QWidget>

class QGridLayout;

// A page's control rows: widgets in grid rows, each spanning one or more
// columns. Where the page is wide enough to put consecutive rows side by side,
// every control at its minimum size or more, they are laid out as one grid row, so the
// controls take fewer rows; their order, and the tab order of their creation,
// stay. Its minimum width is that of the rows as given, so the page can always
// narrow back to them.
class ControlGrid : public QWidget {
public:
    using Cell = QPair<QWidget*, int>; // a widget and the columns it spans

    explicit ControlGrid(QWidget* parent = nullptr);

    // Rows in order, top to bottom; the widgets are children of this grid.
    void addRow(const QList<Cell>& cells);
    // How many of the given rows each grid row holds now, top to bottom.
    const QList<int>& arrangement() const { return groups; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    using Size = std::function<QSize(const QWidget*)>;
    // The width the rows need in the given arrangement, with each widget at
    // the size `size` gives it.
    int neededWidth(const QList<int>& arrangement, const Size& size) const;
    // The fewest grid rows, joining rows in order while they fit the width.
    QList<int> arrangementFor(int width) const;
    void arrange(const QList<int>& arrangement);

    QGridLayout* grid = nullptr;
    QList<QList<Cell>> rows;
    QList<int> groups;
};
