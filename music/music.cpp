#include "music/music.h"

TMusic::TMusic(TForm* owner, bool openDevices) : TMusicObject(this, -1)
{
    Clear();
    DevicesOpen = false;
    Form = owner;
    Instruments = std::make_unique<TInstruments>(this);
    Systems = std::make_unique<TSystems>(this);
    Tracks = std::make_unique<TTracks>(this);
    // Creating the default track clears its events, which marks the song
    // modified; a new engine holds no edit.
    Modified = false;
    ChannelMode = 0;
    Tempo = 100;
    MasterSynth.Init(this);
    State = tsStopped;
    FileName.clear();
    OnStateChange = nullptr;
    OnSave = nullptr;
    OnLoad = nullptr;
    OnMerge = nullptr;
    Clock = 0;
    MetronomeBar = 0;
    MetronomeBeat = 0;
    if (openDevices)
        OpenDevices();
}

TMusic::~TMusic()
{
    CloseDevices();
    Clear();
    Tracks.reset();
    Systems.reset();
    Instruments.reset();
}

void TMusic::Clear()
{
    Modified = false;
}
