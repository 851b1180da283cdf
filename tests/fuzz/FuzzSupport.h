#pragma once
// Shared by the fuzz targets: reading typed values off the fuzzer's input, the offscreen
// application the widget targets need, and the check that stops a run on a broken invariant.

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Forms.h"

namespace vexa::fuzz {

// Reads values from the front of the input; past its end every read gives zero.
class Input {
public:
  Input(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool Empty() const { return FPos >= FSize; }
  size_t Remaining() const { return FSize - FPos; }
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  bool Bool() { return Byte() & 1; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // A value in lo .. hi.
  int Range(int lo, int hi) { return lo + int(U32() % uint32_t(hi - lo + 1)); }
  // Up to maxLength bytes, the length read first.
  QByteArray Bytes(size_t maxLength) {
    const size_t n = std::min<size_t>(Byte() % (maxLength + 1), Remaining());
    QByteArray out(reinterpret_cast<const char*>(FData + FPos), int(n));
    FPos += n;
    return out;
  }
  QByteArray Rest() {
    QByteArray out(reinterpret_cast<const char*>(FData + FPos), int(FSize - FPos));
    FPos = FSize;
    return out;
  }

private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// Stops the run with a message when an invariant does not hold; libFuzzer then keeps the input.
#define FUZZ_CHECK(cond, ...)                                                       \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "check failed: %s (%s:%d) ", #cond, __FILE__, __LINE__); \
      std::fprintf(stderr, __VA_ARGS__);                                            \
      std::fprintf(stderr, "\n");                                                   \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// A QApplication on the offscreen platform whose exception display records the last message
// instead of opening a message box.
inline QString& LastShownException() {
  static QString message;
  return message;
}

inline void StartOffscreenApplication() {
  static bool started = false;
  if (started) return;
  started = true;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  // Font warnings of the offscreen platform would flood the fuzzer's output.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  new QApplication(argc, argv);
  Application->ExceptionDisplay = [](const QString& message) { LastShownException() = message; };
}

// True when VEXA_FUZZ_TRACE is set: targets then describe each step on stderr, for replaying
// a finding.
inline bool Tracing() {
  static const bool on = qEnvironmentVariableIsSet("VEXA_FUZZ_TRACE");
  return on;
}

}  // namespace vexa::fuzz
