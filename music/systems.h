/*
 * Declares the song's tuning systems; Items casts each stored object back to TSystem, the type
 * AddItem stores.
 */
#pragma once
#include "music/music_collection.h"
#include "music/system.h"

// The song's tuning systems.
class TSystems final : public TMusicCollection {
public:
    explicit TSystems(TMusic* owner);
    ~TSystems() override = default;

    std::string GetTypeName() const override { return "Systems"; }
    int32_t AddItem(int32_t id) override;
    TSystem* Items(int32_t index) { return static_cast<TSystem*>(GetItem(index)); }
};
