// Installable: a process-wide interface that a later layer installs; until
// it does (and in tests that install nothing) a stand-in of the interface's
// own defaults answers.
#pragma once

template <class Interface>
class Installable {
public:
    static Interface& shared()
    {
        Interface* p = installed();
        return p ? *p : standIn();
    }
    // Not owned; nullptr restores the stand-in.
    static void install(Interface* implementation) { installed() = implementation; }
    static bool isInstalled() { return installed() != nullptr; }

private:
    static Interface*& installed()
    {
        static Interface* p = nullptr;
        return p;
    }
    static Interface& standIn()
    {
        static Interface s;
        return s;
    }
};
