#pragma once

#include <QJsonObject>
#include <QTranslator>

// Serves the Italian interface from a plain English -> Italian dictionary
// compiled in as :/docs/it.json. The context is ignored, so one English text
// has one Italian text everywhere, Qt's own texts included.
class ItalianTranslator : public QTranslator {
public:
    explicit ItalianTranslator(QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    QJsonObject dictionary;
};
