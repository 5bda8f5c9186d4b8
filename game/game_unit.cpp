#include "game/game_unit.h"

#include "app/app.h"

void GameUnitStart()
{
    App = new TApp(u"zandrovel", 0, 0, true);
}
