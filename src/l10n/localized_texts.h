#pragma once
// The texts of the current language for QML screens, and the language switch.
//
// Every QML engine has one `L10n` object (QML singleton of module Nuvaro.L10n). Screens read texts
// ONLY in this form, so that the test suite can check every key they name:
//
//     import Nuvaro.L10n
//     Text { text: L10n.t.addPlaylist }                  // a text key
//     Text { text: L10n.t.channelsCount(model.count) }   // a formatting operation
//
// `L10n.t` is the table of the current language; it changes as a whole when the language changes, so
// every binding that goes through it is evaluated again before the next frame is drawn. Do not keep
// `L10n.t` or one of its texts in a variable or property of your own, and do not name keys through
// strings (`L10n.t["live"]`): write `L10n.t.<key>` in place. The key names are those of
// src/l10n/texts/en.json; tests/l10n fails on a QML file under src/ that names an unknown key.
//
// C++ reaches the same texts through LocalizedTexts::forEngine(engine)->table() or
// AppLocalizations::of(object).

#include "l10n/app_localizations.h"

#include <QHash>
#include <QObject>
#include <QQmlPropertyMap>
#include <QVariant>

#include <memory>

class QQmlEngine;

namespace nuvaro {

// One language's table as QML sees it: the text keys as read-only properties, the formatting operations
// as methods.
class TextTable : public QQmlPropertyMap {
    Q_OBJECT
public:
    explicit TextTable(std::shared_ptr<const AppLocalizations> table, QObject* parent = nullptr);

    const std::shared_ptr<const AppLocalizations>& table() const { return table_; }

    Q_INVOKABLE QString aboutVersion(const QString& version) const { return table_->aboutVersion(version); }
    Q_INVOKABLE QString channelsCount(qint64 count) const { return table_->channelsCount(count); }
    Q_INVOKABLE QString cloudImportItems(qint64 count) const { return table_->cloudImportItems(count); }
    Q_INVOKABLE QString cloudImportProgress(const QString& name, qint64 index, qint64 total) const
    {
        return table_->cloudImportProgress(name, index, total);
    }
    Q_INVOKABLE QString episodeLabel(qint64 season, qint64 episode) const
    {
        return table_->episodeLabel(season, episode);
    }
    Q_INVOKABLE QString pairValid(const QString& remaining) const { return table_->pairValid(remaining); }
    Q_INVOKABLE QString resumeQuestionBody(const QString& position) const
    {
        return table_->resumeQuestionBody(position);
    }
    Q_INVOKABLE QString seasonLabel(qint64 season) const { return table_->seasonLabel(season); }
    Q_INVOKABLE QString updateBody(const QString& version) const { return table_->updateBody(version); }

protected:
    // The texts are constants: a write from QML keeps the text.
    QVariant updateValue(const QString& key, const QVariant& input) override;

private:
    std::shared_ptr<const AppLocalizations> table_;
};

// The localisation scope of one QML engine: the current language, its table, and the language list
// for the settings.
class LocalizedTexts : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* t READ textTable NOTIFY languageChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)

public:
    // Starts with the device's language (deviceLanguage()).
    explicit LocalizedTexts(QObject* parent = nullptr);

    // The engine's object, created on first use; the engine owns it.
    static LocalizedTexts* forEngine(QQmlEngine* engine);
    // Makes `import Nuvaro.L10n` available; runs when the application object is created.
    static void registerQmlTypes();

    // pickLanguage over the system's preferred UI languages and the supported codes.
    static QString deviceLanguage();

    QString language() const { return table_->localeName(); }
    std::shared_ptr<const AppLocalizations> table() const { return table_; }
    TextTable* textTable() const;
    QVariantList languages() const;

    // Switches to the language of `locale` (its code alone is kept). An unsupported language changes
    // nothing and returns false. Setting the current language again changes nothing.
    Q_INVOKABLE bool setLanguage(const QString& locale);
    // The language setting's name of a code ("Norsk"; "English" for an unknown code).
    Q_INVOKABLE QString languageName(const QString& code) const { return appLanguageName(code); }

signals:
    void languageChanged();

private:
    std::shared_ptr<const AppLocalizations> table_;
    // One QML table per language used, kept for the object's life.
    mutable QHash<QString, TextTable*> textTables_;
};

}  // namespace nuvaro
