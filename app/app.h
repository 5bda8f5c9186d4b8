#pragma once
#include "app/device_record.h"
#include "platform/lcl/classes.h"
#include "platform/lcl/forms.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

inline constexpr int32_t FormStackSize = 16;

// A start shows its window within this long whatever other processes do
// with the device's locks, leaving the device alone when it must.
inline constexpr std::chrono::seconds StartShownWithin{20};

// Registry places that the program forces while it runs.
inline constexpr const char* MotionSensorKey = "ControlPanel\\MotionSensor";
inline constexpr const char* AutoOrientationValue = "AutoOrientation";
inline constexpr const char* RotationKey = "System\\GDI\\Rotation";
inline constexpr const char* AngleValue = "Angle";

// One window of TApp's stack with the handlers it had when it was pushed.
struct TFormStackEntry {
    TCustomForm* Form = nullptr;
    TNotifyEvent SavedOnActivate;
    TNotifyEvent SavedOnDeactivate;
};

// The application object: one running copy, device settings forced while the
// program runs, thread priority by activation, and a stack of shown windows
// with a modal runner.
class TApp : public TObject {
public:
    // A second copy (ASingleInstance, and a window titled ATitle exists)
    // brings that window forward and ends the program with exit code 0.
    TApp(const std::u16string& ATitle, int32_t AAutoOrientation, int32_t AAngle, bool ASingleInstance);
    // Puts back the AutoOrientation value and the display orientation it
    // changed, unless another copy that runs still holds the device (that one
    // puts them back), and gives the top window its own handlers back. What
    // it puts back is recorded on the device while it lives, and a killed
    // run's record is put back by the next TApp before it changes anything.
    ~TApp() override;
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    void AppFirstActivate(TObject* Sender);
    void DoFormActivate(TObject* Sender);
    void DoFormDeactivate(TObject* Sender);

    // Runs AForm modally on top of the stack and returns its modal result.
    // Raises EInvalidOperation, changing nothing, for no form, a form on the
    // stack already or a full stack; when AForm.ShowModal raises, the stack
    // and the handlers are put back before the error passes on.
    int32_t ShowModalForm(TCustomForm* AForm);
    // The top window, or nullptr while the stack is empty.
    TCustomForm* TopForm() const;

    // The vibrator on for Milliseconds (none when negative), blocking.
    void Vibrate(int32_t Milliseconds);

    TNotifyEvent OnActivate() const { return FOnActivate; }
    void SetOnActivate(TNotifyEvent handler) { FOnActivate = std::move(handler); }
    TNotifyEvent OnDeactivate() const { return FOnDeactivate; }
    void SetOnDeactivate(TNotifyEvent handler) { FOnDeactivate = std::move(handler); }

    int32_t AutoOrientation() const { return FAutoOrientation; }
    int32_t SavedAutoOrientation() const { return FSavedAutoOrientation; }
    int32_t Angle() const { return FAngle; }
    int32_t SavedAngle() const { return FSavedAngle; }
    int32_t FormCount() const { return FFormCount; }
    const TFormStackEntry& Forms(int32_t index) const { return FForms[index]; }
    bool AppActive() const { return FAppActive; }

private:
    // The AutoOrientation value and display orientation that the end puts back.
    TDeviceRecord WhatToPutBack() const;
    TNotifyEvent Bound(void (TApp::*method)(TObject*));
    void Hook(TCustomForm* form);
    void PopModal(TCustomForm* form);

    int32_t FAutoOrientation = 0;
    int32_t FSavedAutoOrientation = -1;
    int32_t FAngle = 0;
    int32_t FSavedAngle = -1;
    int32_t FFormCount = 0;
    TFormStackEntry FForms[FormStackSize];
    bool FAppActive = false;
    TNotifyEvent FOnActivate;
    TNotifyEvent FOnDeactivate;

    // Whether a value was found at start, since -1 is also a valid value.
    bool FAutoOrientationSaved = false;
    bool FAngleSaved = false;
    // Set when what the end must put back could not be kept safe (or the
    // program is ending already): the device is then left as it is.
    bool FDeviceLeftAlone = false;

    // Reads and records what this run's end puts back, as one of the copies
    // that hold the device; false when the device must be left alone.
    bool HoldTheDevice();
    // Handlers handed out hold this weakly, so none reaches a destroyed TApp.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The one application object; nullptr before the game unit's start and after
// the application services' end.
extern TApp* App;
