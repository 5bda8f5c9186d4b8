#pragma once
#include "platform/lcl/classes.h"

#include <string>
#include <vector>

// A command that menu items and other controls share.
class TAction : public TObject {
public:
    TAction() = default;
    TAction(const TAction&) = delete;
    TAction& operator=(const TAction&) = delete;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption) { caption_ = caption; }
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint) { hint_ = hint; }

    // Runs OnExecute once with the action as Sender; false when it is not assigned.
    bool Execute();

    TNotifyEvent OnExecute;

private:
    std::string caption_;
    std::string hint_;
};

// Holds a form's actions; it owns none of them.
class TActionList : public TObject {
public:
    TActionList() = default;
    TActionList(const TActionList&) = delete;
    TActionList& operator=(const TActionList&) = delete;

    void Add(TAction* action);
    int ActionCount() const { return int(actions_.size()); }
    TAction* Actions(int index) const;

private:
    std::vector<TAction*> actions_;
};
