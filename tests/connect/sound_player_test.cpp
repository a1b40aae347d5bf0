// The link's sound cues: where a relative name is found, and silence where nothing can play.
#include "app/sound_player.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Checks how SoundFilePath resolves cue names and which player SoundPlayer() returns. An absolute
// name comes back unchanged and a missing file gives an empty string. The working folder belongs
// to the whole process, so the lookup test puts it back at its end. The later tests rely on
// ScopedSoundPlayer replacing the player for one scope only.
TEST(SoundPlayer, RelativeNamesAreFoundNextToTheProgramThenInTheWorkingFolder)
{
    const QString folder = testsupport::outputDir(QStringLiteral("sound"));
    QDir(folder).mkpath(QStringLiteral("Sound"));
    QFile cue(folder + QStringLiteral("/Sound/Only-here.mp3"));
    ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
    cue.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);

    EXPECT_EQ(SoundFilePath(QStringLiteral("Sound/Only-here.mp3")), QFileInfo(cue).absoluteFilePath());
    EXPECT_EQ(SoundFilePath(QStringLiteral("Sound/Missing.mp3")), QString());
    EXPECT_EQ(SoundFilePath(QFileInfo(cue).absoluteFilePath()), QFileInfo(cue).absoluteFilePath());
    QDir::setCurrent(previous);
}

TEST(SoundPlayer, MissingFileOrNoAudioDeviceStaysSilent)
{
    TMediaSoundPlayer player;
    EXPECT_NO_THROW(player.Play(QStringLiteral("Sound/Missing.mp3")));
    // This file is named by its full path, so lookup is not in question; whether it sounds is not
    // checked, only that nothing is thrown.
    EXPECT_NO_THROW(player.Play(QStringLiteral(CONVERTER_SOURCE_DIR "/resources/Sound/Good.mp3")));
}

TEST(SoundPlayer, NoMultimediaPlayerOutlivesTheOneTheProgramInstalls)
{
    // The program's player lives in main, inside the application's life; none is made behind it.
    EXPECT_EQ(dynamic_cast<TMediaSoundPlayer*>(&SoundPlayer()), nullptr);
    EXPECT_NO_THROW(SoundPlayer().Play(QStringLiteral(CONVERTER_SOURCE_DIR "/resources/Sound/Good.mp3")));
    TMediaSoundPlayer media;
    {
        ScopedSoundPlayer scoped(media);
        EXPECT_EQ(&SoundPlayer(), &media);
    }
    // Leaving the scope brings back the default player, although media itself is still alive.
    EXPECT_EQ(dynamic_cast<TMediaSoundPlayer*>(&SoundPlayer()), nullptr);
}

TEST(SoundPlayer, TestsReplaceThePlayer)
{
    TRecordingSoundPlayer recording;
    {
        ScopedSoundPlayer scoped(recording);
        SoundPlayer().Play(QStringLiteral("Sound/Good.mp3"));
    }
    // The recorder keeps the name as passed, not a resolved path.
    EXPECT_EQ(recording.Played(), QStringList{QStringLiteral("Sound/Good.mp3")});
    EXPECT_NE(&SoundPlayer(), &recording);
}

}  // namespace
