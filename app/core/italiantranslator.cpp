/*
 * Loads the dictionary once in the constructor and answers lookups from memory; a resource that
 * cannot be opened or holds no JSON object leaves it empty.
 */
#include "app/core/italiantranslator.h"

#include <QFile>
#include <QJsonDocument>

ItalianTranslator::ItalianTranslator(QObject* parent) : QTranslator(parent) {
    QFile file(QStringLiteral(":/docs/it.json"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A malformed dictionary leaves the interface English; nothing to report.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isObject())
        dictionary = document.object();
}

QString ItalianTranslator::translate(const char* /*context*/, const char* sourceText,
                                     const char* /*disambiguation*/, int /*n*/) const {
    const QJsonValue value = dictionary.value(QString::fromUtf8(sourceText));
    // A null string means "no entry here": Qt then asks the translator installed before this one
    // and finally shows the source text.
    return value.isString() ? value.toString() : QString();
}

bool ItalianTranslator::isEmpty() const {
    return dictionary.isEmpty();
}
