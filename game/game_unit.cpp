#include "game/game_unit.h"

#include "platform/lcl/forms.h"

void GameUnitStart()
{
    Application.SetTitle("zandrovel");
}
