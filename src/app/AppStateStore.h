// AppStateStore: the application state and the string table, kept as the
// binary property lists "ZVCacheApp" and "ZVCacheDict" in the documents folder.
//
// The application delegate owns one and installs it (AppDelegate::install),
// so that the models read their settings and texts from it.
#pragma once

#include "AppDelegate.h"

#include <QByteArray>
#include <QLatin1String>
#include <QObject>
#include <QString>

#include <optional>

class SettingsClassSide;

class AppStateStore : public QObject, public AppDelegate {
    Q_OBJECT
public:
    static constexpr QLatin1String stateFileName{"ZVCacheApp"};
    static constexpr QLatin1String stringsFileName{"ZVCacheDict"};
    static constexpr QLatin1String stringsResource{":/strings.txt"};

    explicit AppStateStore(QObject* parent = nullptr);
    ~AppStateStore() override;

    // Not owned; nullptr restores the one that does nothing.
    void setSettingsClassSide(SettingsClassSide* settings);

    // Writes the state file, then the string table; when the state file cannot
    // be written the string table is not written either, so both keep their
    // previous content. Nulls are left out (and logged). False, with a logged
    // line, when either was not written.
    bool storeAppData() override;

    // At launch, before anything reads the state: the state file, then the
    // settings announcement and defaults, then the cached string table (read
    // only when the state file was). A missing or damaged state file is
    // logged and leaves only the defaults. True when the state file was read.
    bool reloadAppData();

    // The English texts of the strings file, each replacing a cached one.
    void parseTXT2GlobalDict4CurrentLanguage(const QString& stringsFile = stringsResource);

    // The sleep state is the sleep-state machine's.
    bool shouldBeSleeping() const override;

Q_SIGNALS:
    // The string table took texts from the server (the delegate tells the Now Playing screen).
    void stringTableChanged();

protected:
    void stringsChanged() override;
    // While the application sleeps or finishes its loads, no task is taken on.
    bool refusesRunningTasks() const override { return shouldBeSleeping(); }
    void runningTaskAdded() override;
    void runningTasksEnded() override;

private:
    bool storeDictionary(const Dict& dictionary, const QString& fileName) const;
    // The dictionary in the file, or none (logged) when it is missing or damaged.
    Dict readDictionary(const QString& fileName) const;

    SettingsClassSide* settings_;
};
