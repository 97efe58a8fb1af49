/*
 * Answers application-wide requests by passing the key window on from Window, keeping the status
 * bar style and idle timer flag in process-wide atomics, and ignoring the calls that have no
 * effect here.
 */
#include "Application.h"

#include "Window.h"

#include <atomic>

namespace {
std::atomic<bool> idleTimerDisabled{false};
std::atomic<Application::StatusBarStyle> statusBar{Application::StatusBarStyle::Default};
}

Window* Application::keyWindow() { return Window::keyWindow(); }

void Application::setStatusBarHidden(bool, bool) {}

void Application::setStatusBarStyle(StatusBarStyle style, bool) { statusBar = style; }

Application::StatusBarStyle Application::statusBarStyle() { return statusBar; }

void Application::setNetworkActivityIndicatorVisible(bool) {}

bool Application::isIdleTimerDisabled() { return idleTimerDisabled; }

void Application::setIdleTimerDisabled(bool disabled) { idleTimerDisabled = disabled; }
