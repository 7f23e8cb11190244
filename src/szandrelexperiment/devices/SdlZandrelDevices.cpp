/*
 * Assembles the runner's device set: screen hooks forward to ZandrelView, and sound and input are
 * fresh objects owned by the set.
 */
#include "SdlZandrelDevices.h"

#include "SZandrelInput.h"
#include "ZandrelSound.h"
#include "ZandrelView.h"

ZandrelDevices MakeSdlZandrelDevices() {
    ZandrelDevices devices;
    devices.screenSize = [](int* width, int* height) { return ZandrelView::ScreenSize(width, height); };
    devices.openScreen = [](int width, int height) -> std::unique_ptr<StimulusScreen> {
        auto view = std::make_unique<ZandrelView>(width, height, 0, 0);
        // Only a window that cannot be made yields null; a page that failed to start still returns
        // the view.
        if (!view->Create()) return nullptr;
        return view;
    };
    devices.canReadBitmapFile = [](const char* path) { return ZandrelView::CanReadBitmapFile(path); };
    devices.sound = std::make_unique<ZandrelSound>();
    devices.input = std::make_unique<SZandrelInput>();
    return devices;
}
