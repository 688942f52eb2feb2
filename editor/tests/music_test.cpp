// Background music through DirectShow. The test run's HOME holds an ALSA
// configuration whose default device is a null sink, so Wine renders sound
// and delivers the end of the stream without a sound card.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/tests/book_fixture.h"
#include "foundation/paths.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"

namespace {

// A mono 16-bit PCM WAV of silence.
std::string SilentWav(double seconds) {
  const uint32_t rate = 22050;
  uint32_t samples = uint32_t(rate * seconds);
  uint32_t dataBytes = samples * 2;
  std::string wav = "RIFF";
  auto u32 = [&wav](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&wav](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + dataBytes);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  wav += "data";
  u32(dataBytes);
  wav.append(dataBytes, '\0');
  return wav;
}

struct MusicBook {
  bwtest::TempDir dir;
  booktest::ViewerHost host;
  CBookWnd book;
  MusicBook() {
    booktest::MakeBook(book, 3, false);
    book.m_strBookDir = dir.path();
    host.Open(200, 100);
    book.CreateIn(host.hwnd());
  }
};

}  // namespace

TEST(BackgroundMusic, LoopsUntilStopped) {
  MusicBook m;
  ASSERT_TRUE(bwtest::WriteBytes(m.dir / L"bgm", SilentWav(0.5)));
  ASSERT_EQ(m.book.PlayBgm(), 1);
  // Restarts are counted, not timed: a loaded machine plays late, not less.
  for (DWORD start = GetTickCount(); m.book.MusicStarts() < 3 && GetTickCount() - start < 15000;)
    bwtest::PumpMessagesFor(50);
  EXPECT_GE(m.book.MusicStarts(), 3) << "a 0.5 s file restarts when it ends";
  m.book.StopBgm();
  int starts = m.book.MusicStarts();
  bwtest::PumpMessagesFor(800);
  EXPECT_EQ(m.book.MusicStarts(), starts);
}

TEST(BackgroundMusic, MissingOrVanishedFileIsSilent) {
  bwtest::MessageRecorder messages;
  MusicBook m;
  EXPECT_EQ(m.book.PlayBgm(), 0);
  // The file goes while it plays: the restart fails and the music stops.
  ASSERT_TRUE(bwtest::WriteBytes(m.dir / L"bgm", SilentWav(0.3)));
  ASSERT_EQ(m.book.PlayBgm(), 1);
  bwtest::PumpMessagesFor(100);
  DeleteFileW((m.dir / L"bgm").c_str());
  bwtest::PumpMessagesFor(1200);
  EXPECT_EQ(m.book.MusicStarts(), 1);
  EXPECT_TRUE(messages.messages().empty());
}

TEST(BackgroundMusic, ViewerStartsItOnFirstPaintOnly) {
  bwtest::TempDir dir;
  // Long enough that no loaded machine sees it end and start again.
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"bgm", SilentWav(30.0)));
  booktest::ViewerBook v;
  v.book->m_strBookDir = dir.path();
  ASSERT_TRUE(v.Open(3));
  EXPECT_EQ(v.book->MusicStarts(), 1);
  InvalidateRect(v.book->hwnd(), nullptr, TRUE);
  v.book->GoToSpread(1, FALSE);
  bwtest::PumpMessagesFor(200);
  EXPECT_EQ(v.book->MusicStarts(), 1);
  DestroyWindow(v.host.hwnd());
}
