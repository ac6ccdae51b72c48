#include "app/AppLauncher.h"
#include "app/MainApplication.h"

#include <QtGlobal>

#include <memory>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        qCritical("Argument not specified!");
        return 1;
    }
    auto launcher = std::make_unique<core::AppLauncher<MainApplication>>(argc, argv, core::Launcher::kViewerKind);
    launcher->init();
    int result = launcher->run();
    if (result == core::Launcher::kRestartCode)
        result = launcher->restart();
    launcher->deinit();
    return result;
}
