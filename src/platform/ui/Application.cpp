#include "Application.h"

#include "Window.h"

Window* Application::keyWindow() { return Window::keyWindow(); }

void Application::setStatusBarHidden(bool, bool) {}

void Application::setStatusBarStyle(StatusBarStyle, bool) {}

void Application::setNetworkActivityIndicatorVisible(bool) {}
