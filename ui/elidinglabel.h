#pragma once

#include <QLabel>

// A one-line label for texts of any length: it elides at the right instead of
// widening the layout, joins line feeds with a middle dot, and offers the full
// text as tooltip when it had to cut it.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    void setTexts(const QString& text, const QString& toolTip);
    void updateElision();
    QString fullText() const { return full; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString full;
    QString display;
    QString toolTipText;
};
