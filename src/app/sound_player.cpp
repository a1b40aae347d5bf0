/*
 * Turns a cue's name into sound: the name is resolved to an existing file, and a media player
 * created at the first playable cue plays it. Callers reach a player through one process-wide
 * pointer, which falls back to a silent player while nothing is installed. The recording player
 * only collects names, under a mutex.
 */
#include "app/sound_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <atomic>

namespace {

std::atomic<TSoundPlayer*> replacement{nullptr};

}  // namespace

TMediaSoundPlayer::~TMediaSoundPlayer()
{
    // The player goes first because it refers to the output. Both are still null, and deleting
    // them does nothing, when no cue was ever played.
    delete player_;
    delete output_;
}

void TMediaSoundPlayer::Play(const QString& FileName)
{
    const QString path = SoundFilePath(FileName);
    if (path.isEmpty() || QMediaDevices::audioOutputs().isEmpty())
        return;
    if (!player_) {
        output_ = new QAudioOutput;
        player_ = new QMediaPlayer;
        player_->setAudioOutput(output_);
    }
    // Stopping rewinds, so a cue asked for again while it still sounds starts from its beginning.
    player_->stop();
    player_->setSource(QUrl::fromLocalFile(path));
    player_->play();
}

void TRecordingSoundPlayer::Play(const QString& FileName)
{
    std::lock_guard lock(mutex_);
    played_ << FileName;
}

QStringList TRecordingSoundPlayer::Played() const
{
    std::lock_guard lock(mutex_);
    return played_;
}

void TRecordingSoundPlayer::Clear()
{
    std::lock_guard lock(mutex_);
    played_.clear();
}

QString SoundFilePath(const QString& FileName)
{
    QStringList candidates;
    if (QFileInfo(FileName).isAbsolute())
        candidates << FileName;
    else {
        if (QCoreApplication::instance())
            candidates << QDir(QCoreApplication::applicationDirPath()).filePath(FileName);
        candidates << QDir::current().filePath(FileName);
    }
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile())
            return QFileInfo(c).absoluteFilePath();
    return {};
}

TSoundPlayer& SoundPlayer()
{
    if (TSoundPlayer* p = replacement.load())
        return *p;
    static TSilentSoundPlayer silent;
    return silent;
}

void SetSoundPlayer(TSoundPlayer* Player)
{
    replacement = Player;
}
