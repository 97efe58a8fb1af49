#include "DialogScreens.h"

#include "ZVHTutorials.h"
#include "ZVUIPassword.h"

namespace DialogScreens {
void registerAll()
{
    ZVUIPassword::registerScreen();
    Tutorials::registerScreens();
}
}
