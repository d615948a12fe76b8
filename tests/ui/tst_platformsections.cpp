// The user guide shows the parts written for the system it runs on.
#include "tests/support/testenvironment.h"
#include "ui/core/platformsections.h"

#include <QFile>
#include <QtTest>

using Platform = PlatformSections::Platform;
// The test table carries the enum in its platform column, which needs it declared as a metatype.
// The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(PlatformSections::Platform)

namespace {

// Gives an empty string when the resource cannot be opened; the caller must check for that, as
// every "does not contain" test passes on empty text.
QString guide(const QString& name) {
    QFile file(":/docs/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Tests PlatformSections::keep() first on short literals with known results, then on the bundled
// guides.
class TestPlatformSections : public QObject {
    Q_OBJECT

private slots:
    void keepsTheOwnPlatformsParts_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<QString>("kept");
        // On Linux the W part goes and L stays without its markers, giving "aLbc"; Windows gives
        // "abWc".
        const QString both = "a<!--linux-->L<!--/linux-->b<!--windows-->W<!--/windows-->c";
        QTest::newRow("linux") << both << Platform::Linux << "aLbc";
        QTest::newRow("windows") << both << Platform::Windows << "abWc";
        QTest::newRow("no markers") << "<p>x</p>" << Platform::Windows << "<p>x</p>";
        // The line breaks inside the part must go with it, leaving "12".
        QTest::newRow("across lines") << "1<!--linux-->\n<li>x</li>\n<!--/linux-->2"
                                      << Platform::Windows << "12";
        // Each part ends at its own closing marker, not at the last one.
        QTest::newRow("two parts") << "<!--windows-->A<!--/windows-->m<!--windows-->B<!--/windows-->"
                                   << Platform::Linux << "m";
        QTest::newRow("other comments stay") << "<!-- note -->x" << Platform::Linux
                                             << "<!-- note -->x";
    }
    void keepsTheOwnPlatformsParts() {
        QFETCH(QString, html);
        QFETCH(Platform, platform);
        QFETCH(QString, kept);
        QCOMPARE(PlatformSections::keep(html, platform), kept);
    }

    // What each system offers: MPRIS and the TIFF/WebP pictures on Linux
    // only, the media keys and the hand-over on both.
    void theGuidesDescribeTheirPlatform_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("English") << "help_en.html";
        QTest::newRow("Italian") << "help_it.html";
    }
    void theGuidesDescribeTheirPlatform() {
        QFETCH(QString, page);
        const QString html = guide(page);
        QVERIFY(!html.isEmpty());
        const QString windows = PlatformSections::keep(html, Platform::Windows);
        const QString linux = PlatformSections::keep(html, Platform::Linux);
        // Each word must be missing from one result and present in the other, so both a forgotten
        // marker and a lost passage fail.
        for (const char* linuxOnly : {"MPRIS", "TIFF", "WebP"}) {
            QVERIFY2(!windows.contains(linuxOnly), linuxOnly);
            QVERIFY2(linux.contains(linuxOnly), linuxOnly);
        }
        // contains() is case-sensitive but matches inside words: "Started" in text common to both
        // systems would fail the Linux check.
        for (const char* windowsOnly : {"Start"}) {
            QVERIFY2(windows.contains(windowsOnly), windowsOnly);
            QVERIFY2(!linux.contains(windowsOnly), windowsOnly);
        }
        // The markers of the kept parts must be gone too.
        QVERIFY(!windows.contains("<!--windows-->"));
        QVERIFY(!linux.contains("<!--linux-->"));
    }
};

ONDAVOX_TEST_MAIN(TestPlatformSections)
#include "tst_platformsections.moc"
