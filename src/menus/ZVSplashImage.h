// ZVSplashImage: one image of the server full screen, over the whole shell,
// until the user taps it. It loads the image from the current server and
// tries a failed load again 2 s later, five times in a row at most; once
// closed it loads nothing more and hears nothing.
#pragma once

#include "BVMenu.h"
#include "ViewController.h"

#include <memory>

class ZVImageControl;
class ZVImageLoader;

class ZVSplashImage : public ViewController, public ImageViewerAccess {
    Q_OBJECT
public:
    inline static const QString kClassName = QStringLiteral("ZVSplashImage");
    static constexpr double kRetryDelay = 2.0;
    static constexpr int kMaxRetries = 5;

    explicit ZVSplashImage(QObject* parent = nullptr);
    ~ZVSplashImage() override;
    static void registerScreens();

    void loadView() override;
    // A server path ("/music/<id>/cover") or an absolute address.
    void loadUrl(const QString& path) override;
    // The reply of the "artwork" command: its "artworkUrl", else the cover of its "artworkId".
    void popData(const Dict& reply) override;
    // An image shows and resets the retries; none retries while retries are left.
    void finalizeArtworkUpdate(const Image& image) override;
    void dismissMe();
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }

    int failedBefore() const { return failedBefore_; }
    ZVImageLoader* imageRequest() const { return imageRequest_.get(); }
    ZVImageControl* imageControl();
    bool isClosed() const { return closed_; }

private:
    void stopLoading();

    std::unique_ptr<ZVImageLoader> imageRequest_;
    int failedBefore_ = 0;
    bool closed_ = false;
};
