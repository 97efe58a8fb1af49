// AppDelegate: what the server and player model ask of the application:
// the application state and string table, the device identity, the sleep
// state and hooks into screens that live above this library.
//
// The application installs its own delegate at start-up; until then (and in
// tests) a plain in-memory one answers.
#pragma once

#include "Value.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class AppDelegate {
public:
    static AppDelegate& shared();
    // Not owned; nullptr restores the plain in-memory delegate.
    static void install(AppDelegate* delegate);

    virtual ~AppDelegate() = default;

    // Application state: one dictionary of settings and remembered values.
    Dict appState() const { return state_; }
    Value getAppStateForKey(const QString& key) const;
    // Nothing happens when the key is empty or the value null.
    void addAppState(const Value& value, const QString& key);
    bool addAppState(const Value& value, const QString& key, bool store);
    void removeAppStateForKey(const QString& key);
    bool removeAppStateForKey(const QString& key, bool store);
    // A switch value: a non-zero number or a text read as true.
    bool boolAppStateForKey(const QString& key) const;
    // Writes the state and the string table; false (and a logged line) on failure.
    virtual bool storeAppData() { return true; }

    // String table: server string tokens to English texts.
    Dict globalDict() const { return strings_; }
    // The token's text when it is a text of at least one character, else the default.
    QString globalDictString(const QString& token, const QString& defaultText) const;
    void addGlobalDict(const Dict& strings);
    // The reply action of the server's "getstring" request: its "data" dictionary.
    void addGlobalDictComet(const Value& reply);
    void removeGlobalDictString(const QString& token);
    void removeGlobalDictStrings(const QStringList& tokens);

    // Device identity.
    QString MAC();                      // lower case; "00:00:00:00:00:00" when unknown
    void setMAC(const QString& mac);    // stored under "MAC", not saved at once
    virtual QString UUID();             // the device identifier without "-"
    virtual QString UUIDHash();         // SHA-1 of UUID followed by the device-identifier salt

    // Sleep state: true while asleep or only finishing list loads.
    virtual bool shouldBeSleeping() const { return false; }

    // Running tasks: objects whose work keeps the application alive in the
    // background (list loads). Not owned; each is registered once, and a task
    // that goes away without removing itself counts no more.
    void addRunningTask(QObject* task);
    void removeRunningTask(QObject* task);
    bool isRunningTask(const QObject* task) const;
    int runningTaskCount() const;
    // Forgets every task (their loads go on, but no longer keep the application alive).
    void cancelRunningTasks() { runningTasks_.clear(); }

    // Files in the documents folder. An atomic write; false (logged) on failure.
    virtual bool writeApplicationData(const QByteArray& data, const QString& fileName) const;
    // The file's contents; none when it cannot be read.
    virtual std::optional<QByteArray> applicationDataFromFile(const QString& fileName) const;

    // Endings of server image addresses mapped to the names of the
    // application's own images that stand in for them.
    static Dict replacementImages();

protected:
    // Called after the string table changed (the Now Playing screen re-reads its texts).
    virtual void stringsChanged() {}
    // While this answers true no task is registered (the application is about to sleep).
    virtual bool refusesRunningTasks() const { return false; }
    // A task was registered (the keep-alive starts), or the last one was removed (the sleep-state machine may suspend now).
    virtual void runningTaskAdded() {}
    virtual void runningTasksEnded() {}
    Dict state_;
    Dict strings_;

private:
    void dropGoneTasks();

    QList<QPointer<QObject>> runningTasks_;
    QString mac_;
    QString uuid_;
    QString uuidHash_;
};
