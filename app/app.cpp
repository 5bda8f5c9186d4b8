#include "app/app.h"

#include "app/device_record.h"
#include "app/device_settings.h"
#include "app/text_conversion.h"
#include "app/vibration.h"
#include "platform/host/device_state.h"
#include "platform/host/error_report.h"
#include "platform/host/temporary_files.h"
#include "platform/host/window_service.h"
#include "platform/lcl/registry.h"
#include "platform/lcl/screen.h"
#include "platform/lcl/units.h"
#include "platform/wince/registry_store.h"
#include "platform/wince/thread_priority.h"
#include "platform/wince/window_api.h"

#include <chrono>
#include <optional>
#include <string>

TApp* App = nullptr;

namespace {

// A copy stopped or stuck while it held the device's lock: waiting on would
// show the user nothing, and changing the device under it would part the
// device from its record.
void ReportDeviceHeldElsewhere()
{
    const std::string lock = DeviceFile("device.lock");
    ReportErrorOnce(lock,
                    lock + ": another process holds the device's lock; this copy runs and leaves the device as it is "
                           "(no forced orientation, no vibration)",
                    {VibratorReportKey});
}

// Of starts queued behind such a holder on the window lookup's lock, the
// first that gives up on the device shows its window long before the others
// give up on the lookup, so that they find it. A start held up by a copy
// stopped in its own start-up, which holds both locks, still has 3 s for the
// rest of its start.
static_assert(StartDeviceWait * 4 <= WindowLookupLockLimit);
static_assert(WindowLookupLockLimit + StartDeviceWait + std::chrono::seconds(3) <= StartShownWithin);

} // namespace

TApp::TApp(const std::u16string& ATitle, int32_t AAutoOrientation, int32_t AAngle, bool ASingleInstance)
{
    if (ASingleInstance) {
        // Held until this copy's window can be found: of copies started
        // together, one runs and the others find it.
        LockWindowLookup([] { return Application.Terminated(); });
        const HWND found = Application.Terminated() ? 0 : FindWindowW(u"Window", ATitle.c_str());
        if (found != 0 || Application.Terminated())
            ReleaseWindowLookup(); // this copy shows no window for others to find
        if (found != 0) {
            if (IsWindowVisible(found)) {
                SetForegroundWindow(found);
            } else {
                SetWindowTextW(found, u"");
                ShowWindow(found, SW_SHOWNORMAL);
                const HWND again = FindWindowW(u"Window", ATitle.c_str());
                if (again != 0)
                    SetForegroundWindow(again);
            }
            Halt(0);
        }
    }
    // What runs that were killed were writing is of no use to anyone now.
    RemoveStaleTemporaries(DeviceDir());
    RemoveStaleTemporariesOf(RegistryFileName());
    FAutoOrientation = AAutoOrientation;
    FAngle = AAngle;
    FSavedAutoOrientation = -1;
    FSavedAngle = -1;
    // Before anything changes: what a killed run left is put back first, and
    // what this run's end puts back is recorded. One hold for that and the
    // forced values, which another process can hold up only so long.
    std::optional<DeviceLock> device;
    if (!Application.Terminated())
        device.emplace(true, DevicePatience::Start);
    if (device && !device->Taken() && !Application.Terminated())
        ReportDeviceHeldElsewhere();
    FDeviceLeftAlone = !device || !device->Taken() || !HoldTheDevice();
    Application.SetTitle(Utf16ToUtf8(ATitle));
    Screen.SetCursor(crHourGlass);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    FFormCount = 0;
    FAppActive = false;

    if (!FDeviceLeftAlone) {
        if (FAutoOrientationSaved)
            WriteAutoOrientation(FAutoOrientation);
        if (FAngle != FSavedAngle)
            ApplyDisplayOrientation(FAngle);
    }
    device.reset();

    FOnActivate = nullptr;
    FOnDeactivate = nullptr;
    Application.OnActivate = Bound(&TApp::AppFirstActivate);
}

TApp::~TApp()
{
    if (!FDeviceLeftAlone)
        ReleaseDevice();
    if (FFormCount > 0) {
        const TFormStackEntry& top = FForms[FFormCount - 1];
        if (FormExists(top.Form)) {
            top.Form->OnActivate = top.SavedOnActivate;
            top.Form->OnDeactivate = top.SavedOnDeactivate;
        }
    }
}

bool TApp::HoldTheDevice()
{
    // Nothing could be recorded, and the folder's own report says the device is left alone.
    if (DeviceDir().empty())
        return false;
    const auto held = HoldDevice([this]() -> std::optional<TDeviceRecord> {
        if (!RegistryReadable()) {
            ReportError("the device's registry cannot be read, so what the user had is unknown; the device is left "
                        "as it is");
            return std::nullopt;
        }
        // A value of another type is neither saved nor overwritten.
        if (const auto value =
                ReadRegistryInteger(HKEY_CURRENT_USER, KEY_ALL_ACCESS, MotionSensorKey, AutoOrientationValue)) {
            FSavedAutoOrientation = *value;
            FAutoOrientationSaved = true;
        }
        if (const auto angle = ReadRegistryInteger(HKEY_LOCAL_MACHINE, KEY_READ, RotationKey, AngleValue)) {
            FSavedAngle = *angle;
            FAngleSaved = true;
        }
        return WhatToPutBack();
    });
    if (!held) {
        FAutoOrientationSaved = false;
        FAngleSaved = false;
        return false;
    }
    // Where another copy that runs forced the device, the user's value is the
    // one it recorded, not the one the device shows.
    FAutoOrientationSaved = held->AutoOrientation.has_value();
    FSavedAutoOrientation = held->AutoOrientation.value_or(-1);
    return true;
}

TDeviceRecord TApp::WhatToPutBack() const
{
    TDeviceRecord record;
    if (FAutoOrientationSaved)
        record.AutoOrientation = FSavedAutoOrientation;
    // Nothing found at start means nothing to go back to: the display keeps FAngle.
    if (FAngleSaved && FAngle != FSavedAngle)
        record.Angle = FSavedAngle;
    return record;
}

TNotifyEvent TApp::Bound(void (TApp::*method)(TObject*))
{
    std::weak_ptr<bool> alive = FAlive;
    return [this, alive, method](TObject* sender) {
        if (alive.lock())
            (this->*method)(sender);
    };
}

void TApp::Hook(TCustomForm* form)
{
    form->OnActivate = Bound(&TApp::DoFormActivate);
    form->OnDeactivate = Bound(&TApp::DoFormDeactivate);
}

void TApp::AppFirstActivate(TObject*)
{
    Application.OnActivate = nullptr;
    TCustomForm* main = Application.MainForm();
    if (!main)
        return;
    main->SetCaption(Application.Title());
    FForms[0] = {main, main->OnActivate, main->OnDeactivate};
    FFormCount = 1;
    Hook(main);
    Screen.SetCursor(crDefault);
    DoFormActivate(main);
}

void TApp::DoFormActivate(TObject*)
{
    if (!FAppActive) {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
        CallNotifyEvent(FOnActivate, this);
        FAppActive = true;
        if (!FDeviceLeftAlone) {
            // Forced again now or not at all: the game does not wait for another process.
            const DeviceLock device(true, DevicePatience::Brief);
            if (device.Taken()) {
                WriteAutoOrientation(FAutoOrientation);
                ApplyDisplayOrientation(FAngle);
            }
        }
    }
    if (FFormCount > 0) {
        const TFormStackEntry top = FForms[FFormCount - 1];
        CallNotifyEvent(top.SavedOnActivate, top.Form);
    }
}

void TApp::DoFormDeactivate(TObject* Sender)
{
    if (FFormCount > 0) {
        const TFormStackEntry top = FForms[FFormCount - 1];
        CallNotifyEvent(top.SavedOnDeactivate, top.Form);
    }
    const auto* form = dynamic_cast<const TCustomForm*>(Sender);
    const TModalResult result = form ? form->ModalResult() : mrNone;
    if (FAppActive && result == mrNone) {
        CallNotifyEvent(FOnDeactivate, this);
        FAppActive = false;
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    }
}

int32_t TApp::ShowModalForm(TCustomForm* AForm)
{
    if (!AForm)
        throw EInvalidOperation("No window to show modally");
    if (FFormCount >= FormStackSize)
        throw EInvalidOperation("Too many windows open: close one first");
    for (int32_t i = 0; i < FFormCount; ++i)
        if (FForms[i].Form == AForm)
            throw EInvalidOperation("The window \"" + AForm->Caption() + "\" is open already");

    if (TCustomForm* below = TopForm()) {
        SetWindowTextW(below->Handle(), u"");
        AForm->SetCaption(Application.Title());
        below->OnActivate = nullptr;
        below->OnDeactivate = nullptr;
    } else {
        AForm->SetCaption(Application.Title());
    }
    FForms[FFormCount] = {AForm, AForm->OnActivate, AForm->OnDeactivate};
    Hook(AForm);
    ++FFormCount;

    TModalResult result = mrNone;
    try {
        result = AForm->ShowModal();
    } catch (...) {
        PopModal(AForm);
        throw;
    }
    PopModal(AForm);
    return result;
}

void TApp::PopModal(TCustomForm* form)
{
    if (FFormCount <= 0)
        return;
    --FFormCount;
    const TFormStackEntry popped = std::move(FForms[FFormCount]);
    FForms[FFormCount] = {};
    if (FormExists(form)) {
        form->OnActivate = popped.SavedOnActivate;
        form->OnDeactivate = popped.SavedOnDeactivate;
    }
    TCustomForm* top = TopForm();
    if (!top || !FormExists(top))
        return;
    Hook(top);
    const std::u16string text = Utf8ToUtf16(Application.Title());
    SetWindowTextW(top->Handle(), text.c_str());
    SetForegroundWindow(top->Handle());
}

TCustomForm* TApp::TopForm() const
{
    return FFormCount > 0 ? FForms[FFormCount - 1].Form : nullptr;
}
