#include "game/program.h"

#include "app/app_unit.h"
#include "game/game_unit.h"
#include "game/main_window.h"
#include "music/music_unit.h"
#include "platform/host/termination_signals.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/program_end.h"
#include "platform/lcl/units.h"

int RunProgram()
{
    // From here on a termination signal ends the program through the end
    // below; before the message loop runs, at the next step it reaches.
    CatchTerminationSignals();
    // A library that ends the program with exit(), as the display's does
    // when its server goes, ends it through the same end.
    EndProgramOnExit();
    InitializeUnit(AppUnitStart, AppUnitEnd);
    InitializeUnit(MusicUnitStart, MusicUnitEnd);
    if (!Application.Terminated())
        InitializeUnit(GameUnitStart, nullptr);

    Application.Initialize();
    if (!Application.Terminated())
        Application.CreateForm(frmMain);
    Application.Run();

    EndProgram();
    return 0;
}
