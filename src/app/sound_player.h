#pragma once
// The sound cues of the link ("Sound/Good.mp3", "Sound/Bad.mp3"), played through Qt Multimedia.
// A missing file, a missing codec or a machine without an audio device leaves the program
// silent, never with an error.
#include <QString>
#include <QStringList>
#include <mutex>

class QAudioOutput;
class QMediaPlayer;

class TSoundPlayer {
public:
    virtual ~TSoundPlayer() = default;
    // `FileName` as the program names it, relative to the program's folder or the working folder.
    virtual void Play(const QString& FileName) = 0;
};

class TMediaSoundPlayer : public TSoundPlayer {
public:
    ~TMediaSoundPlayer() override;
    void Play(const QString& FileName) override;

private:
    QMediaPlayer* player_ = nullptr;  // made on first use
    QAudioOutput* output_ = nullptr;
};

// Plays nothing: the player before the program installs one, and after.
class TSilentSoundPlayer : public TSoundPlayer {
public:
    void Play(const QString&) override {}
};

// For tests: remembers what was played.
class TRecordingSoundPlayer : public TSoundPlayer {
public:
    void Play(const QString& FileName) override;
    QStringList Played() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    QStringList played_;
};

// The file a relative sound name stands for: next to the program first, then in the working
// folder; empty when neither exists.
QString SoundFilePath(const QString& FileName);

// The player in use: the one installed, else a silent one. The program installs its Qt Multimedia
// player for the life of its application object (main), so the player's objects go before the
// application does; nothing multimedia outlives it.
TSoundPlayer& SoundPlayer();
void SetSoundPlayer(TSoundPlayer* Player);  // nullptr: silent again

class ScopedSoundPlayer {
public:
    explicit ScopedSoundPlayer(TSoundPlayer& Player) { SetSoundPlayer(&Player); }
    ~ScopedSoundPlayer() { SetSoundPlayer(nullptr); }
    ScopedSoundPlayer(const ScopedSoundPlayer&) = delete;
    ScopedSoundPlayer& operator=(const ScopedSoundPlayer&) = delete;
};
