// Zorvo4iPadAnnounceSplash: a modal announcement of the tablet edition with
// a link to its store page (one page for the United States, Canada and
// Japan, another elsewhere). Nothing in the system shows it.
#pragma once

#include "ViewController.h"

#include <QUrl>

class Zorvo4iPadAnnounceSplash : public ViewController {
    Q_OBJECT
public:
    explicit Zorvo4iPadAnnounceSplash(QObject* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;

    // Opens the store page for the current locale.
    void goToAppStore();
    void dismissMe();
    // The page for a locale identifier ("en_US"): by its last two characters, or the whole of a shorter one.
    static QUrl storePage(const QString& localeIdentifier);
};
