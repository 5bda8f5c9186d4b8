#pragma once
#include <cstdint>
#include <string>

class TMusic;
class TStream;

// Base of every object of a song. The constructor does not run Clear: C++
// cannot reach the derived class's Clear from here, so each final class ends
// its own constructor and destructor with Clear.
class TMusicObject {
public:
    TMusicObject(TMusic* owner, int32_t id);
    TMusicObject(const TMusicObject&) = delete;
    TMusicObject& operator=(const TMusicObject&) = delete;
    virtual ~TMusicObject() = default;

    virtual void Clear() = 0;
    virtual std::string GetTypeName() const = 0;
    // The object part: the name and comment, the id and the version bytes.
    virtual void SaveToStream(TStream& stream);
    virtual void LoadFromStream(TStream& stream);
    virtual void MergeFromStream(TStream& stream);

    // Opens a music file, checks its header against GetTypeName and loads the
    // object from it; the result is the object's Name.
    std::string ReadFile(const std::string& fileName);

    TMusic* Owner; // not owned; the engine is its own owner
    std::string Name;
    std::string Comment;
    uint16_t Id;
    uint8_t Version[2];
};
