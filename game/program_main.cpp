#include "app/app_unit.h"
#include "game/game_unit.h"
#include "music/music_unit.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/units.h"

int main()
{
    InitializeUnit(AppUnitStart, AppUnitEnd);
    InitializeUnit(MusicUnitStart, MusicUnitEnd);
    InitializeUnit(GameUnitStart, nullptr);

    Application.Initialize();
    TForm* form = Application.CreateForm<TForm>();
    form->SetCaption(Application.Title());
    form->SetBounds(0, 0, 343, 557);
    const int exitCode = Application.Run();

    FinalizeUnits();
    Application.FreeForms();
    return exitCode;
}
