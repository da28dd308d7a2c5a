// libFuzzer target for the DocumentImage decoder. Not part of the normal build:
//   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DWB_DOCUMENT_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_document_codec
//   QT_QPA_PLATFORM=offscreen build-fuzz/tests/fuzz_document_codec -max_total_time=600 CORPUS_DIR
// Inputs that once broke the decoder are kept as cases of tst_document_codec.
#include <QGuiApplication>

#include <cstdint>

#include "platform/document/document_model.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives until the process ends: libFuzzer leaves through exit(), after main's frame.
  new QGuiApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  wb::Document d;
  if (d.fromBytes(bytes)) {
    const QByteArray again = d.toBytes();
    wb::Document e;
    if (!e.fromBytes(again)) __builtin_trap();  // what we write we must read
  }
  return 0;
}
