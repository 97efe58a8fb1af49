/*
 * Shows one server image full screen and asks for it again when a load yields none. A path enters
 * through loadUrl, directly or from popData, and goes to a single reused loader, whose result
 * lands in finalizeArtworkUpdate; that either hands the image to the control or schedules the same
 * request again. dismissMe sets closed_, which these steps check before acting, so late callbacks
 * do nothing.
 */
#include "ZVSplashImage.h"

#include "Application.h"
#include "DictionaryZorvo.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "Log.h"
#include "StringZorvo.h"
#include "ZVImageControl.h"
#include "ZVImageLoader.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

namespace {
const QString kRetry = QStringLiteral("retryImage");
}

ZVSplashImage::ZVSplashImage(QObject* parent) : ViewController(parent) {}

// The pending retry captures this, so it has to be cancelled before the object is gone.
ZVSplashImage::~ZVSplashImage() { stopLoading(); }

void ZVSplashImage::registerScreens()
{
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kPlainInit, [](const ScreenArguments&) -> ViewController* { return new ZVSplashImage(); });
}

void ZVSplashImage::loadView()
{
    Application::setStatusBarHidden(true);
    auto* image = new ZVImageControl(Rect());
    image->setContentMode(View::ContentMode::ScaleAspectFit);
    image->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    image->addTarget(Action(this, QStringLiteral("dismissMe"), [this](QObject*, const Event*) { dismissMe(); }), Control::TouchUpInside);
    setView(image);
}

// Null until the view is loaded, so callers must check the result.
ZVImageControl* ZVSplashImage::imageControl() { return isViewLoaded() ? qobject_cast<ZVImageControl*>(view()) : nullptr; }

void ZVSplashImage::popData(const Dict& reply)
{
    const Dict data = dictionaryForKey(reply, QStringLiteral("data"));
    if (closed_ || data.isNull())
        return;
    const Value url = data.value(QStringLiteral("artworkUrl"));
    if (url.isString()) {
        loadUrl(*url.stringPtr());
        return;
    }
    // Used only when artworkUrl is not a string: an artworkId of 42 loads /music/42/cover, and
    // with neither key nothing is loaded.
    const Value id = nonNullObjextForKey(data, QStringLiteral("artworkId"));
    if (!id.isNull())
        loadUrl(fillTemplate(QStringLiteral("/music/%@/cover"), {textForm(id)}));
}

void ZVSplashImage::loadUrl(const QString& path)
{
    if (closed_)
        return;
    // The loader is made once, with the server current at that moment; later paths reuse it and
    // its target.
    if (!imageRequest_) {
        ZVServer* server = ZVServer::currentServer();
        if (!server)
            return;
        // Kept by the viewer alone; no error action: a failed connection ends it.
        imageRequest_ = std::make_unique<ZVImageLoader>(server, path);
        imageRequest_->setTarget(
            this, [this](const QImage& image) { finalizeArtworkUpdate(Image::fromImage(image)); }, ErrorAction());
    } else {
        imageRequest_->setPath(path);
    }
    imageRequest_->call();
}

void ZVSplashImage::finalizeArtworkUpdate(const Image& image)
{
    if (closed_)
        return;
    if (!image.isNull()) {
        failedBefore_ = 0;
        if (ZVImageControl* control = imageControl())
            control->setImage(image);
        return;
    }
    // With kMaxRetries at 5, the first load and five retries may fail: the sixth failure in a row
    // finds failedBefore_ at 5 and stops.
    if (failedBefore_ >= kMaxRetries || !imageRequest_)
        return;
    ++failedBefore_;
    // Cancelling under the same key keeps at most one retry waiting.
    Scheduler::instance().cancel(this, kRetry);
    Scheduler::instance().after(this, kRetry, kRetryDelay, [this] {
        if (!closed_ && imageRequest_)
            imageRequest_->call();
    });
}

void ZVSplashImage::stopLoading()
{
    Scheduler::instance().cancelAll(this);
    if (ZVServer* server = ZVServer::currentServer()) {
        if (ZVNotificationStream* stream = server->notificationStream())
            stream->removeNotifiersForTarget(this);
    }
    if (imageRequest_)
        imageRequest_->cancel();
}

void ZVSplashImage::dismissMe()
{
    // A retry or an "artwork" reply after this reaches nothing.
    closed_ = true;
    stopLoading();
    Application::setStatusBarHidden(false);
    dismissModalViewControllerAnimated(true);  // the presentation it is part of
}
