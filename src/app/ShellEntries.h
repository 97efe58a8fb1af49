// ShellEntries: keeps the entry controllers a shell lists that have no owner
// of their own, and releases them once a new list no longer holds them.
#pragma once

#include <QList>
#include <QPointer>

class QObject;
class ViewController;

class ShellEntries {
public:
    explicit ShellEntries(QObject* shell) : shell_(shell) {}
    ~ShellEntries() = default;
    ShellEntries(const ShellEntries&) = delete;
    ShellEntries& operator=(const ShellEntries&) = delete;

    // Before a list is shown: its entries without owner become the shell's.
    void keep(const QList<ViewController*>& entries);
    // After a new list is shown: the kept entries it left out are released.
    void releaseAllBut(const QList<ViewController*>& entries);

private:
    QObject* shell_;
    QList<QPointer<ViewController>> kept_;
};
