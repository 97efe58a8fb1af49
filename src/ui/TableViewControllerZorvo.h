// What every table screen of the system can do beyond the platform's table
// controller: bring up the Now Playing screen on its navigation stack, and
// find the row that holds a control.
#pragma once

class TableViewCell;
class View;
class ViewController;

namespace TableViewControllerZorvo {
// showNowPlaying: pushes the Now Playing screen onto the controller's
// navigation stack, or returns to it when the stack already holds it;
// nothing when it is already on top or there is no Now Playing screen.
void showNowPlaying(ViewController* controller);
// The first table cell among the view and its superviews; none without one.
TableViewCell* cellForSubview(View* view);
}
