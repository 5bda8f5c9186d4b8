#include "game/program.h"

#include "app/app_unit.h"
#include "game/game_unit.h"
#include "game/main_window.h"
#include "music/music_unit.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/units.h"

int RunProgram()
{
    InitializeUnit(AppUnitStart, AppUnitEnd);
    InitializeUnit(MusicUnitStart, MusicUnitEnd);
    InitializeUnit(GameUnitStart, nullptr);

    Application.Initialize();
    Application.CreateForm(frmMain);
    Application.Run();

    // The units end before the application frees its windows, so the
    // windows outlive App.
    FinalizeUnits();
    Application.FreeForms();
    return 0;
}
