#include "Application.h"

#include "Window.h"

#include <atomic>

namespace {
std::atomic<bool> idleTimerDisabled{false};
}

Window* Application::keyWindow() { return Window::keyWindow(); }

void Application::setStatusBarHidden(bool, bool) {}

void Application::setStatusBarStyle(StatusBarStyle, bool) {}

void Application::setNetworkActivityIndicatorVisible(bool) {}

bool Application::isIdleTimerDisabled() { return idleTimerDisabled; }

void Application::setIdleTimerDisabled(bool disabled) { idleTimerDisabled = disabled; }
