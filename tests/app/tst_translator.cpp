/*
 * Checks the Italian dictionary at three levels: asked directly for a text, installed in the
 * application so that translated strings and Qt's own buttons pass through it, and chosen by the
 * language setting together with Qt's catalogue. Cases that install translators record them in one
 * shared list, which cleanup empties after each case or data row. Expected texts come partly from
 * the dictionary resource itself, so those cases follow its wording.
 */
#include "app/core/italiantranslator.h"
#include "app/core/languagesetup.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

namespace {

// Gives an empty object when the resource cannot be opened or is not a JSON object; the cases that
// look for a suitable text in it then skip.
QJsonObject dictionaryResource() {
    QFile file(":/docs/it.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TranslatorTest : public QObject {
    Q_OBJECT

private slots:
    // Removing a translator that was never installed does no harm, so cases may list both of
    // theirs whatever language was chosen.
    void cleanup() {
        // Each case installs what it needs; leave none behind.
        for (QTranslator* t : installed)
            QCoreApplication::removeTranslator(t);
        installed.clear();
    }

    void lookupIsExact_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("listed") << "Library"
                                << "Libreria";
        QTest::newRow("mnemonic kept") << "E&xit"
                                       << "&Esci";
        QTest::newRow("other case") << "library" << QString();
        QTest::newRow("other punctuation") << "Library." << QString();
        QTest::newRow("unknown") << "No such text" << QString();
    }
    void lookupIsExact() {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        ItalianTranslator translator;
        QVERIFY(!translator.isEmpty());
        // The context is made up and the count arbitrary: neither may change the answer.
        const QString result =
            translator.translate("AnyContext", source.toUtf8().constData(), nullptr, 3);
        QCOMPARE(result, expected);
        // QString compares null and empty as equal, so nullness needs its own check. Qt moves on
        // to the next translator, and at last to the source text, only on a null result.
        QCOMPARE(result.isNull(), expected.isNull());
    }

    void placeholdersSurviveTranslation() {
        const QJsonObject dictionary = dictionaryResource();
        QString source;
        // A text with %2 as well would keep that marker after the single arg call below.
        for (auto it = dictionary.begin(); it != dictionary.end() && source.isEmpty(); ++it)
            if (it.key().contains("%1") && !it.key().contains("%2"))
                source = it.key();
        if (source.isEmpty())
            QSKIP("The dictionary has no one-placeholder text yet");
        auto* translator = install(new ItalianTranslator(this));
        Q_UNUSED(translator);
        const QString shown = QCoreApplication::translate("Ctx", source.toUtf8()).arg(12);
        QCOMPARE(shown, dictionary.value(source).toString().arg(12));
        // If the translation had lost its %1, both sides of the comparison above would lack the
        // number and still match; this line catches that.
        QVERIFY(shown.contains("12"));
        QVERIFY(!shown.contains("%1"));
    }

    void qtStandardButtonTakesTheDictionaryText() {
        const QJsonObject dictionary = dictionaryResource();
        if (!dictionary.contains("Cancel"))
            QSKIP("The program does not use the text \"Cancel\" yet");
        install(new ItalianTranslator(this));
        // Built after the install, so the button picks up the Italian text as it is created.
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(),
                 dictionary.value("Cancel").toString());
    }

    void onlyTheExactLanguageValueSelectsItalian_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("italian");
        QTest::newRow("it") << "it" << true;
        QTest::newRow("IT") << "IT" << false;
        QTest::newRow("leading space") << " it" << false;
        QTest::newRow("en") << "en" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("other code") << "de" << false;
    }
    void onlyTheExactLanguageValueSelectsItalian() {
        QFETCH(QString, language);
        QFETCH(bool, italian);
        auto* qtTranslator = new QTranslator(this);
        auto* italianTranslator = new ItalianTranslator(this);
        // Listed before the first check, since a failing QCOMPARE leaves the function at once and
        // cleanup must still find them.
        installed << qtTranslator << italianTranslator;
        QCOMPARE(installInterfaceLanguage(language, *qtTranslator, *italianTranslator), italian);
        QCOMPARE(QCoreApplication::translate("MainWindow", "Library"),
                 italian ? QString("Libreria") : QString("Library"));
    }

    // Qt's own texts (the context menus of text fields, standard buttons) come
    // from Qt's catalogue: the system's on Linux, the one shipped beside the
    // program on Windows.
    void qtCatalogueTranslatesQtsOwnTexts() {
        auto* qtTranslator = new QTranslator(this);
        auto* italianTranslator = new ItalianTranslator(this);
        installed << qtTranslator << italianTranslator;
        QVERIFY(installInterfaceLanguage("it", *qtTranslator, *italianTranslator));
        QVERIFY2(!qtTranslator->isEmpty(), "Qt's Italian catalogue was not found");
        QCOMPARE(QCoreApplication::translate("QLineEdit", "Select All"),
                 QString("Seleziona tutto"));
        QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QString("&Copia"));
    }

private:
    QTranslator* install(QTranslator* translator) {
        QCoreApplication::installTranslator(translator);
        installed << translator;
        return translator;
    }
    // Does not own the translators: they are children of the test object and live until it is
    // destroyed.
    QList<QTranslator*> installed;
};

ONDAVOX_TEST_MAIN(TranslatorTest)
#include "tst_translator.moc"
