/*
 * Checks a label that joins its lines into one, shortens that text to its current width and offers
 * the full text as a tool tip. The cases that depend on width show the label first, start at 2000
 * pixels where nothing is cut, then narrow it so that the resize alone must update text and tool
 * tip.
 */
#include "tests/support/testenvironment.h"
#include "ui/elidinglabel.h"

#include <QApplication>

namespace {

// The ellipsis is U+2026 or "..." depending on the font.
bool isElided(const QLabel& label) {
    return label.text().endsWith(QChar(0x2026)) || label.text().endsWith("...");
}

} // namespace

class ElidingLabelTest : public QObject {
    Q_OBJECT

private slots:
    void joinsLinesAndOffersThemAsToolTip() {
        ElidingLabel label;
        label.show(); // resize events reach shown widgets only
        label.resize(2000, 30);
        label.setTexts("First line\nSecond line", QString());
        QCOMPARE(label.text(), QString::fromUtf8("First line  \u00b7  Second line"));
        QCOMPARE(label.toolTip(), QString("First line\nSecond line"));
        QCOMPARE(label.accessibleName(), QString("First line\nSecond line"));
        label.resize(60, 30);
        QVERIFY(isElided(label));
        QCOMPARE(label.toolTip(), QString("First line\nSecond line"));
    }

    void offersAOneLineTextOnlyWhenElided() {
        ElidingLabel label;
        label.show(); // resize events reach shown widgets only
        label.resize(2000, 30);
        label.setTexts("A rather long track name.mp3", QString());
        QCOMPARE(label.text(), QString("A rather long track name.mp3"));
        QVERIFY(label.toolTip().isEmpty());
        label.resize(60, 30);
        QVERIFY(isElided(label));
        QCOMPARE(label.toolTip(), QString("A rather long track name.mp3"));
        // Widening must clear the tool tip again, so it has to follow the present width and not
        // stay once set.
        label.resize(2000, 30);
        QVERIFY(label.toolTip().isEmpty());
    }

    void anExplicitToolTipAlwaysWins() {
        ElidingLabel label;
        label.show(); // resize events reach shown widgets only
        label.resize(2000, 30);
        label.setTexts("Short", "Explain");
        QCOMPARE(label.text(), QString("Short"));
        QCOMPARE(label.toolTip(), QString("Explain"));
        // At 10 pixels "Short" no longer fits, which is when the label would offer its own text.
        label.resize(10, 30);
        QCOMPARE(label.toolTip(), QString("Explain"));
    }

    void neverWidensItsLayout() {
        ElidingLabel label;
        // Ignored makes a layout disregard the width the text asks for; a long title then cannot
        // push its neighbours aside.
        QCOMPARE(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        QCOMPARE(label.textFormat(), Qt::PlainText);
    }
};

ONDAVOX_TEST_MAIN(ElidingLabelTest)
#include "tst_elidinglabel.moc"
