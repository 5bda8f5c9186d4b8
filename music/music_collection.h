#pragma once
#include "music/music_object.h"

#include <memory>
#include <vector>

// The owned, ordered items of one kind. Between construction and destruction
// a collection holds at least one item; an index out of range gives item 0.
class TMusicCollection : public TMusicObject {
public:
    explicit TMusicCollection(TMusic* owner);
    ~TMusicCollection() override;

    // Frees every item, index 0 first; the collection is empty afterwards.
    void Clear() override;
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;
    // Refuses a damaged stored collection (EFormatError, stream back where it
    // stood) before anything changes.
    void MergeFromStream(TStream& stream) override;
    // Creates an item of the collection's class with this Id, appends it and
    // returns its index. The base has no item class: it adds nothing, marks
    // the song modified and returns -1.
    virtual int32_t AddItem(int32_t id);

    // The item at Index, or item 0 when Index is out of range. An emptied
    // collection first gets its default item "-" back, so there always is one.
    TMusicObject* GetItem(int32_t index);
    // -1: the number of items; otherwise the number of items with this Id.
    int32_t CountOf(int32_t id) const;

protected:
    friend class TMusic;
    // The merge of a stored collection that was already checked.
    void MergeCheckedFromStream(TStream& stream);

    // Each final collection ends its constructor with Clear and this: the
    // default item "-" with Id 0.
    void AddDefaultItem();

    std::vector<std::unique_ptr<TMusicObject>> Items;
};
