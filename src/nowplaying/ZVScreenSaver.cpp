/*
 * Builds the views at fixed places on a black 320 by 480 root and makes that the controller's
 * view; images and texts stay unset here.
 */
#include "ZVScreenSaver.h"

#include "ImageView.h"
#include "Label.h"
#include "NPUIArtworkView.h"

void ZVScreenSaver::loadView()
{
    auto* root = new View(Rect(0, 0, 320, 480));
    root->setBackgroundColor(QColor(0, 0, 0));
    bgOverlay = new ImageView(root->bounds());
    bgIcons = new ImageView(root->bounds());
    // Centred across the root: 40 + 240 leaves 40 of the 320.
    artwork = new NPUIArtworkView(Rect(40, 60, 240, 240));
    labelSong = new Label(Rect(20, 320, 280, 24));
    labelArtist = new Label(Rect(20, 346, 280, 20));
    labelAlbum = new Label(Rect(20, 368, 280, 20));
    indexLabel = new Label(Rect(20, 400, 280, 20));
    // The list type is spelled out because the elements have different pointer types, from which
    // none could be deduced.
    for (View* v : std::initializer_list<View*>{bgOverlay, bgIcons, artwork, labelSong, labelArtist, labelAlbum, indexLabel})
        root->addSubview(v);
    for (Label* l : {labelSong, labelArtist, labelAlbum, indexLabel})
        l->setTextColor(QColor(255, 255, 255));
    setView(root);
}
