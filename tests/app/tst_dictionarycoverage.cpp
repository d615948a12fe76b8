// Every text the program passes through tr() must have exactly one Italian
// entry, and every entry must belong to such a text. The sources are read
// with a small lexer so that comments and non-literal arguments are skipped.
// A literal with words that reaches a call showing it (painted, set on a
// widget, a tooltip, the status bar, a message box) without tr() is a fault
// too: the Italian interface would show it in English.

#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// Source files become tokens, the tokens are searched for translation calls, and the decoded
// literals of those calls form a set of texts. initTestCase builds that set from the program's
// folders and loads the dictionary; the tests after it only read the two, comparing them in both
// directions and then checking the markup of each entry. Literals are decoded because the
// dictionary's keys, once parsed from JSON, hold real line feeds and quotes rather than escapes.
// If initTestCase fails, QtTest does not run the other tests.
struct Token {
    enum Kind { Identifier, String, Punct } kind;
    QString text;
};

// Decodes the body of a narrow string literal (UTF-8 source).
QString decodeLiteral(const QByteArray& body) {
    QByteArray out;
    for (int i = 0; i < body.size(); ++i) {
        char c = body.at(i);
        // A backslash that ends the body has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= body.size()) {
            out.append(c);
            continue;
        }
        // Consuming the escaped character here keeps an escaped backslash followed by n from being
        // read as a line feed.
        const char e = body.at(++i);
        switch (e) {
        case 'n':
            out.append('\n');
            break;
        case 't':
            out.append('\t');
            break;
        case 'r':
            out.append('\r');
            break;
        case '0':
            out.append('\0');
            break;
        default:
            out.append(e);
            break; // \" \\ \' \?
        }
    }
    // Converted only once all bytes are collected, since one character may take several bytes in
    // UTF-8.
    return QString::fromUtf8(out);
}

QVector<Token> tokenize(const QByteArray& src) {
    QVector<Token> tokens;
    const int n = src.size();
    int i = 0;
    while (i < n) {
        const char c = src.at(i);
        if (c == '/' && i + 1 < n && src.at(i + 1) == '/') {
            while (i < n && src.at(i) != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && src.at(i + 1) == '*') {
            const int end = src.indexOf("*/", i + 2);
            // A block comment that is never closed swallows the rest of the source.
            i = end < 0 ? n : end + 2;
        } else if (c == '"' || c == '\'') {
            int j = i + 1;
            while (j < n && src.at(j) != c) {
                // An escape counts as two characters, so an escaped quote does not end the
                // literal. In an unterminated one j may pass n; mid() then stops at the end of the
                // data and the outer loop finishes.
                j += src.at(j) == '\\' ? 2 : 1;
            }
            // Character literals yield no token but must still be scanned, or the quote in '"'
            // would open a string.
            if (c == '"')
                tokens.push_back({Token::String, decodeLiteral(src.mid(i + 1, j - i - 1))});
            i = j + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            int j = i;
            while (j < n &&
                   (std::isalnum(static_cast<unsigned char>(src.at(j))) || src.at(j) == '_'))
                ++j;
            const QString word = QString::fromLatin1(src.mid(i, j - i));
            // A string prefix such as u8"..." belongs to the literal that follows.
            if (j < n && src.at(j) == '"' &&
                (word == "u8" || word == "L" || word == "u" || word == "U")) {
                // Dropping the prefix leaves the string token directly after the parenthesis or
                // the previous literal, where readConcatenated expects it.
                i = j;
                continue;
            }
            tokens.push_back({Token::Identifier, word});
            i = j;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else {
            // One token per character: "::" gives two, which does not matter to a search for a
            // name followed by "(".
            tokens.push_back({Token::Punct, QString(QChar(c))});
            ++i;
        }
    }
    return tokens;
}

// Reads consecutive string tokens from position i (adjacent literals concatenate).
bool readConcatenated(const QVector<Token>& t, int& i, QString& out) {
    // On failure neither i nor out is touched; on success i stands on the first token after the
    // literals.
    if (i >= t.size() || t[i].kind != Token::String)
        return false;
    out.clear();
    while (i < t.size() && t[i].kind == Token::String)
        out += t[i++].text;
    return true;
}

// Matches on tokens alone: a name, "(", then a literal. A text used in several places is held
// once, and the context of translate() is read but not kept, so equal texts in different contexts
// share one entry.
QSet<QString> translatableTexts(const QByteArray& src) {
    QSet<QString> texts;
    const QVector<Token> t = tokenize(src);
    for (int i = 0; i + 2 < t.size(); ++i) {
        if (t[i].kind != Token::Identifier || t[i + 1].text != "(")
            continue;
        const QString& name = t[i].text;
        int j = i + 2;
        QString text;
        if (name == "tr" || name == "QT_TR_NOOP") {
            // tr(variable) fails here and adds nothing. Arguments after the first are not looked
            // at.
            if (readConcatenated(t, j, text))
                texts.insert(text);
        } else if (name == "translate" || name == "QT_TRANSLATE_NOOP") {
            QString context;
            // The conditions rely on their order: the first read moves j to the comma, and ++j
            // then steps over it to the text.
            if (readConcatenated(t, j, context) && j < t.size() && t[j].text == "," &&
                readConcatenated(t, ++j, text))
                texts.insert(text);
        }
    }
    return texts;
}

// Calls that put their text arguments on screen: painted, in a widget, a
// tooltip, a title, the status bar or a message box.
const QSet<QString>& displayCalls() {
    static const QSet<QString> names{"drawText",           "setText",        "setTexts",
                                     "setToolTip",         "setWindowTitle", "showMessage",
                                     "setPlaceholderText", "addItem",        "addItems",
                                     "setTabText",         "setStatusTip",   "setTitle",
                                     "information",        "warning",        "critical",
                                     "question",           "setWhatsThis",   "setLabelText"};
    return names;
}

// Words of a language: three letters in a row. Numbers, units such as "Hz"
// and "dB", channel letters, separators, the program's and its maker's names,
// key names and the meter's abbreviations are no text to translate.
bool looksLikeWords(const QString& text) {
    static const QRegularExpression names(
        QStringLiteral("\\b(Ondavox|Studio Arvenna|Esc|RMS|PK)\\b"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return word.match(QString(text).remove(names)).hasMatch();
}

// Literals with words that reach a display call without passing tr() or
// translate() on the way, each with the call that shows it.
QStringList untranslatedDisplayTexts(const QByteArray& src) {
    QStringList found;
    const QVector<Token> t = tokenize(src);
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Identifier || t[i + 1].text != "(" ||
            !displayCalls().contains(t[i].text))
            continue;
        int depth = 0;
        QVector<int> translatedDepths; // depths at which a tr( or translate( opened
        for (int j = i + 1; j < t.size(); ++j) {
            if (t[j].text == "(") {
                ++depth;
                if (t[j - 1].kind == Token::Identifier &&
                    (t[j - 1].text == "tr" || t[j - 1].text == "translate"))
                    translatedDepths.append(depth);
            } else if (t[j].text == ")") {
                if (!translatedDepths.isEmpty() && translatedDepths.last() == depth)
                    translatedDepths.removeLast();
                if (--depth == 0)
                    break;
            } else if (t[j].kind == Token::String && translatedDepths.isEmpty() &&
                       looksLikeWords(t[j].text)) {
                found << t[i].text + "(\"" + t[j].text + "\")";
            }
        }
    }
    return found;
}

QStringList placeholders(const QString& s) {
    QStringList found;
    auto it = QRegularExpression("%L?[0-9]+").globalMatch(s);
    while (it.hasNext())
        found << it.next().captured(0);
    // Sorted so that a translation may reorder them: "%1 of %2" and "%2 di %1" both give %1, %2.
    // Repeats stay in the list, so dropping one of two %1 is noticed.
    found.sort();
    return found;
}

// Counts the markers, not their letters, so a translation may pick another key: "Cut && &Paste"
// gives 1.
int mnemonicCount(const QString& s) {
    int count = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != '&')
            continue;
        if (i + 1 < s.size() && s[i + 1] == '&') {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        ++count;
    }
    return count;
}

} // namespace

class DictionaryCoverageTest : public QObject {
    Q_OBJECT

private:
    QSet<QString> sourceTexts;
    QStringList untranslated; // "file: call(text)" for texts shown without tr()
    QJsonObject dictionary;

private slots:
    void initTestCase() {
        const QStringList folders{"app",     "ui",    "library", "player", "playlist",
                                  "artwork", "audio", "scope",   "frg"};
        for (const QString& folder : folders) {
            QDirIterator it(ondavox::test::sourceDir() + "/" + folder, {"*.cpp", "*.h"},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
                const QByteArray source = f.readAll();
                sourceTexts.unite(translatableTexts(source));
                for (const QString& call : untranslatedDisplayTexts(source))
                    untranslated
                        << QDir(ondavox::test::sourceDir()).relativeFilePath(f.fileName()) + ": " +
                               call;
            }
        }
        QFile file(":/docs/it.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(doc.isObject());
        dictionary = doc.object();
    }

    void lexerReadsLiteralsLikeTheCompiler() {
        // Six calls give three texts: the two commented ones and tr(variable) drop out, the
        // adjacent literals join into one, and "Ctx" is discarded as the context.
        const QByteArray src = "a = tr(\"One\\n\" \"two\"); // tr(\"commented\")\n"
                               "/* tr(\"block\") */ b = tr(variable); c = QT_TR_NOOP(\"x://y\");\n"
                               "d = QCoreApplication::translate(\"Ctx\", \"Quote \\\"q\\\"\");";
        const QSet<QString> found = translatableTexts(src);
        QCOMPARE(found, (QSet<QString>{"One\ntwo", "x://y", "Quote \"q\""}));
    }

    void lexerFindsTextsShownWithoutTr() {
        const QByteArray src =
            "p.drawText(r, Qt::AlignCenter, QStringLiteral(\"Collecting audio\"));\n"
            "label->setText(tr(\"Ready\") + QStringLiteral(\" - \") + name);\n"
            "box->setToolTip(QCoreApplication::translate(\"Ctx\", \"Shown %1\").arg(\"x\"));\n"
            "p.drawText(r, 0, QStringLiteral(\"%1 Hz\").arg(rate));\n"
            "status->showMessage(tr(\"Saved: %1\").arg(name) + \" (again)\", 3000);";
        QCOMPARE(untranslatedDisplayTexts(src),
                 (QStringList{"drawText(\"Collecting audio\")", "showMessage(\" (again)\")"}));
    }

    void noTextIsShownWithoutTr() {
        untranslated.sort();
        for (const QString& call : untranslated)
            qWarning().noquote() << "Shown without tr():" << QString(call).replace('\n', "\\n");
        QVERIFY2(untranslated.isEmpty(), qPrintable(QString::number(untranslated.size()) +
                                                    " texts are shown without tr()"));
    }

    void everySourceTextHasAnEntry() {
        QStringList missing;
        for (const QString& text : sourceTexts)
            if (!dictionary.contains(text))
                missing << text;
        // The iteration order of a QSet is not fixed; sorting keeps the report the same from run
        // to run.
        missing.sort();
        // QtTest cuts long messages: list every text on its own line first.
        for (const QString& text : missing)
            qWarning().noquote() << "No Italian entry:" << QString(text).replace('\n', "\\n");
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QString::number(missing.size()) + " texts have no Italian entry"));
    }

    void everyEntryHasASourceText() {
        QStringList unused;
        for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
            if (!sourceTexts.contains(it.key()))
                unused << it.key();
        unused.sort();
        for (const QString& text : unused)
            qWarning().noquote() << "Unused entry:" << QString(text).replace('\n', "\\n");
        QVERIFY2(unused.isEmpty(),
                 qPrintable(QString::number(unused.size()) + " entries no tr() text uses"));
    }

    // Compares each key with its translation; all offending entries are collected before the test
    // fails, so one run lists them all.
    void entriesKeepPlaceholdersMnemonicsAndLineFeeds() {
        QStringList bad;
        for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
            const QString& en = it.key();
            // toString() would turn such a value into an empty string, so it is reported under its
            // own label and skipped.
            if (!it.value().isString()) {
                bad << en + "  (not a string)";
                continue;
            }
            const QString it_ = it.value().toString();
            // A translation of nothing but white space counts as empty. Line feeds are compared by
            // number, not by position.
            if (it_.trimmed().isEmpty() || placeholders(en) != placeholders(it_) ||
                mnemonicCount(en) != mnemonicCount(it_) || en.count('\n') != it_.count('\n'))
                bad << en + "  ->  " + it_;
        }
        for (const QString& entry : bad)
            qWarning().noquote() << "Markup differs:" << QString(entry).replace('\n', "\\n");
        QVERIFY2(bad.isEmpty(),
                 qPrintable(QString::number(bad.size()) + " entries change the markup"));
    }
};

ONDAVOX_TEST_MAIN(DictionaryCoverageTest)
#include "tst_dictionarycoverage.moc"
