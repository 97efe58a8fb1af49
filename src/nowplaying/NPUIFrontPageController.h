// NPUIFrontPageController: page 1 of the pager, the front page: the cover
// shows through it; it holds the track texts and the overlays.
#pragma once

#include "ViewController.h"
#include "ZVNowPlayingPage.h"

class NPUIFrontPageController : public ViewController, public ZVNowPlayingPage {
    Q_OBJECT
public:
    explicit NPUIFrontPageController(QObject* parent = nullptr) : ViewController(parent) {}
    QString pageName() const override { return QStringLiteral("Now Playing"); }
    QString pageTitle() const override;
    void loadView() override;
};
