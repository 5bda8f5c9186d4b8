#pragma once
#include "platform/lcl/forms.h"
#include "platform/lcl/image.h"
#include "platform/lcl/memo.h"
#include "platform/lcl/menus.h"

// The about window: the about picture over the whole client area, and the
// read-me or the user guide in a text view over it when chosen.
class TfrmAbout : public TForm {
public:
    TfrmAbout();
    ~TfrmAbout() override;

    void MenuItem1Click(TObject* Sender);
    void mniReadmeClick(TObject* Sender);
    void mniUserGuideClick(TObject* Sender);
    void MenuItem6Click(TObject* Sender);

    TImage imgAbout;
    TMainMenu MainMenu;
    TMenuItem mniReadme;
    TMenuItem mniUserGuide;
    TMenuItem MenuItem6;
    TMemo mmoMore;
    TMenuItem MenuItem1;
    TMenuItem mniMore;

private:
    void LoadFormData();
};

// nullptr until the first ShowAbout; from then on the window lives until the
// application frees its windows.
extern TfrmAbout* frmAbout;

// Creates the about window on the first call, with its picture and the menu
// items of the texts that are present, and runs it modally on App's window
// stack. App must have had its first activation.
void ShowAbout();
