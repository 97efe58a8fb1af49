// BVHelp: the help tab's screen: a scrolling help page (HelpTextView) with
// the application's version, links to the maker's pages and mail
// addresses, buttons that start the four first-use tutorials, and one that
// shows the licence texts; ZVSplashHelp, the modal welcome screen around
// the same page (nothing in the application shows it).
#pragma once

#include "Button.h"
#include "Label.h"
#include "ScrollView.h"
#include "ScrollViewDelegate.h"
#include "Value.h"
#include "ViewController.h"

#include <QPointer>
#include <QUrl>


class HelpTextView : public ViewController {
    Q_OBJECT
public:
    static inline const QString kLicenceResource = QStringLiteral(":/embedded_licenses_kalvex.txt");
    explicit HelpTextView(QObject* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }

    // The screen hosting the page (not owned): it presents and pushes what the page opens.
    ViewController* parent() const { return parent_.data(); }
    void setParent(ViewController* parent) { parent_ = parent; }

    // Web and mail links.
    void goToTallowmere();
    void goToKalvex();
    void goToFAQ();
    void goToUI();
    void goToNowPlaying();
    void goToSetup();
    void mailPlumex();
    void mailKalvex();
    // The tutorials, whether or not they were seen before.
    void tutorialNowPlaying();
    void tutorialContext();
    void tutorialMode();
    void tutorialPlayers();
    void tutorialMainScreenPad() {}
    // The licence texts on a screen of their own.
    void copyrightScreen();

    Label* version() const { return version_.data(); }
    Label* welcome() const { return welcome_.data(); }
    QList<Button*> buttons() const;
    static QUrl linkFor(const QString& operation);

private:
    void presentTutorial(const QString& className);
    void addButton(View* page, qreal& y, const QString& title, void (HelpTextView::*action)());

    QPointer<ViewController> parent_;
    QPointer<Label> version_;
    QPointer<Label> welcome_;
    QList<QPointer<Button>> buttons_;
};

class BVHelp : public ViewController, public ScrollViewDelegate {
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("BVHelp");
    BVHelp(const QString& rootTitle = QString(), const Value& command = Value(), QObject* parent = nullptr);
    static void registerScreen();

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
    // The shortcut: Now Playing on this tab's stack, unless it shows there already.
    void showNowPlaying();
    HelpTextView* helpController() const { return help_; }

private:
    HelpTextView* help_;
};

class ZVSplashHelp : public ViewController, public ScrollViewDelegate {
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("ZVSplashHelp");
    explicit ZVSplashHelp(QObject* parent = nullptr);
    static void registerScreen();

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;
    // The button's action: the presenting screen takes it away.
    void dismissMe();

    HelpTextView* helpController() const { return help_; }
    Label* copyrightString() const { return copyright_.data(); }
    Label* helpLinkString() const { return helpLink_.data(); }
    Button* dismissButton() const { return dismiss_.data(); }

private:
    HelpTextView* help_;
    QPointer<ScrollView> scroll_;
    QPointer<Label> copyright_;
    QPointer<Label> helpLink_;
    QPointer<Button> dismiss_;
};
