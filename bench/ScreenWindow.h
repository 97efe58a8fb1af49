// ScreenWindow: a window that shows one screen in a navigation controller,
// painted offscreen into a frame of the window's size, as the screen
// benchmarks draw their frames.
#pragma once

#include "NavigationController.h"
#include "ViewController.h"
#include "Window.h"

#include <QImage>

#include <memory>

struct ScreenWindow {
    std::unique_ptr<Window> window = std::make_unique<Window>();
    NavigationController* nav = nullptr;
    QImage frame;

    void show(ViewController* root)
    {
        nav = new NavigationController(root, window.get());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        frame = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint()
    {
        window->layoutIfNeeded();
        window->render(&frame);
    }
};
