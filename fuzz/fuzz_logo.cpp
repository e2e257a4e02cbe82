// The report's logo: any bytes as the logo file, through the bounded reader. A drawing must not
// read a file it names (a FIFO made here for them to name would hang the input), unpack without
// bound or take more than the fuzzer's time and memory; a logo read fits its box.
#include "fuzz/fuzzutil.h"

#include "render/report.h"

#include <QGuiApplication>

#include <cstdint>

#include <sys/stat.h>

namespace {

void Setup() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static const bool platform = [] {
        // Named by the seeds: a drawing that opens it blocks, which the fuzzer reports as a hang.
        ::mkfifo("/tmp/kavfuzz-logo-fifo", 0600);
        return qputenv("QT_QPA_PLATFORM", "offscreen");
    }();
    // Destroyed at exit with the other statics, so that the font database is given back.
    static QGuiApplication app(argc, argv);
    (void)platform;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    const QString path = kavfuzz::InputFile(data, size, QStringLiteral("logo"));
    kav::TReportLogo logo;
    if (kav::ReadReportLogo(path, logo).isEmpty()) {
        if (logo.Image.isNull() || logo.Size.isEmpty()) __builtin_trap();
        if (logo.Size.width() > kav::kReportLogoBox.width() || logo.Size.height() > kav::kReportLogoBox.height())
            __builtin_trap();
    }
    return 0;
}
