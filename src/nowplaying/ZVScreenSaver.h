// ZVScreenSaver: a screen-saver screen with its views; nothing shows it yet.
#pragma once

#include "ViewController.h"

class ImageView;
class Label;
class NPUIArtworkView;

class ZVScreenSaver : public ViewController {
    Q_OBJECT
public:
    explicit ZVScreenSaver(QObject* parent = nullptr) : ViewController(parent) {}

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }

    // All seven view pointers are null until loadView() has run, so load the view before touching
    // them. They are also subviews of the root, so a user of this class should not delete them.
    ImageView* bgOverlay = nullptr;
    ImageView* bgIcons = nullptr;
    Label* indexLabel = nullptr;
    Label* labelArtist = nullptr;
    Label* labelAlbum = nullptr;
    Label* labelSong = nullptr;
    NPUIArtworkView* artwork = nullptr;
};
